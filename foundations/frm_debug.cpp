/*
 * Turns log fragments into rows of a one-column list and hands each finished row to the log file.
 * Fragments enter through AddToList, which extends the last row until a fragment ends the line;
 * lineFinished_ carries that state between calls. ClearLog resets the file, the list and that
 * state together. Printing and saving both read the rows back through Lines(). The constructor
 * registers the window as the log sink last and the destructor withdraws it first, so no line
 * meets a half-built or half-destroyed window.
 */
#include "foundations/frm_debug.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundations/debug_console.h"
#include "foundations/debug_geometry.h"
#include "foundations/file_operations.h"
#include "foundations/message_boxes.h"
#include "platform/ui/twips.h"

namespace {

// Becomes null by itself when the window is deleted, also after a plain close, so Instance() does
// not return a dangling pointer.
QPointer<frmDebug> g_instance;

// The error number of a failed print, as the print warning shows it.
constexpr int kPrinterError = 482;

// Red sits in the low byte: 0x0000FF gives QColor(255, 0, 0), and 0xFF0000 gives blue.
QColor fromBgr(std::uint32_t colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QSize screenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

}  // namespace

frmDebug* frmDebug::Load() {
  if (!g_instance) g_instance = new frmDebug();
  return g_instance;
}

frmDebug* frmDebug::Instance() { return g_instance; }

void frmDebug::Unload() {
  // The pointer is cleared before the delete, so Instance() already answers nullptr while the
  // destructor runs. The delete is immediate, so the place is stored when this returns.
  if (frmDebug* w = g_instance) {
    g_instance.clear();
    delete w;
  }
}

frmDebug::frmDebug() : QMainWindow(nullptr, Qt::Tool) {
  setObjectName(QStringLiteral("frmDebug"));
  // Closing must delete the window, not just hide it: the destructor is what withdraws the sink
  // and stores the place.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Sortavo [Debug]"));

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  lvDebug = new QTreeWidget(client);
  lvDebug->setObjectName(QStringLiteral("lvDebug"));
  lvDebug->setColumnCount(1);
  lvDebug->setHeaderLabels({QStringLiteral("Debug")});
  lvDebug->setRootIsDecorated(false);
  lvDebug->setUniformRowHeights(true);
  // With a stretching last section the single column would follow the view's width, and the width
  // set by AddToList would be lost.
  lvDebug->header()->setStretchLastSection(false);
  txtCommand = new QLineEdit(client);
  txtCommand->setObjectName(QStringLiteral("txtCommand"));
  txtCommand->setFixedHeight(int(std::lround(ui::twipsToPixelsY(495))));
  layout->addWidget(lvDebug);
  layout->addWidget(txtCommand);
  // The text is copied and the field cleared before Run, and nothing here touches the window after
  // the command.
  connect(txtCommand, &QLineEdit::returnPressed, this, [this] {
    const QString command = txtCommand->text();
    if (command.isEmpty()) return;
    txtCommand->clear();
    DebugConsole::Run(command);
  });
  setCentralWidget(client);

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  options->setObjectName(QStringLiteral("miOptions"));
  miPrint = options->addAction(QStringLiteral("&Print"), this, &frmDebug::print);
  miSave = options->addAction(QStringLiteral("&Save as..."), this, &frmDebug::saveAs);
  options->addSeparator()->setObjectName(QStringLiteral("miSeperator1"));
  miClose = options->addAction(QStringLiteral("&Close"), this, &QWidget::close);
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("miView"));
  miOnTop = view->addAction(QStringLiteral("Stay on top"));
  miOnTop->setCheckable(true);
  // Bound to triggered, not toggled: setChecked in DbgLoadGeometry then does not write the setting
  // back.
  connect(miOnTop, &QAction::triggered, this, [this](bool checked) {
    setOnTop(checked);
    DebugGeometry::SaveTopMost(checked);
  });
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("miEdit"));
  miClear = edit->addAction(QStringLiteral("&Clear text"), this, &frmDebug::ClearLog);
  miPrint->setObjectName(QStringLiteral("miPrint"));
  miSave->setObjectName(QStringLiteral("miSave"));
  miClose->setObjectName(QStringLiteral("miClose"));
  miOnTop->setObjectName(QStringLiteral("miOnTop"));
  miClear->setObjectName(QStringLiteral("miClear"));

  resize(int(std::lround(ui::twipsToPixelsX(6255))), int(std::lround(ui::twipsToPixelsY(3060))));
  ClearLog();
  // Needs miOnTop to exist and the design size to be set, because the current frame is handed to
  // DebugGeometry::Load.
  DbgLoadGeometry();
  User::SetDebugLogSink(this);
}

frmDebug::~frmDebug() {
  User::SetDebugLogSink(nullptr);
  DbgSaveGeometry();
}

// Example: ("A", false) then ("B", true) give one row "AB" in A's colour, and the file receives
// "AB" once, with the second call.
void frmDebug::AddToList(const QString& text, std::uint32_t colour, bool newLine) {
  QTreeWidgetItem* row = nullptr;
  if (lineFinished_ || lvDebug->topLevelItemCount() == 0) {
    row = new QTreeWidgetItem(lvDebug);
    row->setForeground(0, fromBgr(colour));
  } else {
    row = lvDebug->topLevelItem(lvDebug->topLevelItemCount() - 1);
  }
  row->setText(0, row->text(0) + text);
  const double width = QFontMetricsF(lvDebug->font()).horizontalAdvance(row->text(0));
  if (width > widest_) {
    widest_ = width;
    // A tenth is added as margin: a text 205 wide asks for 225.5, so 226 pixels. The column is
    // only ever raised here, also after ClearLog has set widest_ back to 0.
    const int column = int(std::ceil(1.1 * widest_));
    if (column > lvDebug->columnWidth(0)) lvDebug->setColumnWidth(0, column);
  }
  if (!newLine) {
    lineFinished_ = false;
    return;
  }
  User::AppendLogLine(row->text(0));
  lineFinished_ = true;
}

void frmDebug::ClearLog() {
  User::EmptyLogFile();
  lvDebug->clear();
  widest_ = 0;
  // A line left open before the clearing is not continued; the next fragment starts a new row.
  lineFinished_ = true;
}

void frmDebug::DbgLoadGeometry() {
  const DebugGeometry::Fitted f = DebugGeometry::Load(frameGeometry(), screenSize());
  // The fitted size is an outer size while resize() takes the inner one, so the frame is taken
  // off: 300 wide with a 10 wide frame gives 290. move() takes the outer position as it is.
  const QSize frame = frameGeometry().size() - size();
  resize(std::max(f.rect.width() - frame.width(), 1),
         std::max(f.rect.height() - frame.height(), 1));
  move(f.rect.topLeft());
  const bool onTop = DebugGeometry::LoadTopMost();
  miOnTop->setChecked(onTop);
  setOnTop(onTop);
}

void frmDebug::DbgSaveGeometry() { DebugGeometry::Save(frameGeometry()); }

void frmDebug::setOnTop(bool onTop) {
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return;
  // Read before the flag changes, since afterwards the window is hidden in either case; one that
  // was hidden stays hidden.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) show();  // changing the flags hides a window
}

QStringList frmDebug::Lines() const {
  QStringList lines;
  for (int i = 0; i < lvDebug->topLevelItemCount(); ++i) lines << lvDebug->topLevelItem(i)->text(0);
  return lines;
}

bool frmDebug::PrintTo(QPrinter& printer) {
  QPainter painter;
  bool ok = painter.begin(&printer);
  if (ok) {
    // Measured for the printer, whose resolution differs from the screen's.
    const QFontMetrics metrics(painter.font(), &printer);
    const int pageHeight = painter.viewport().height();
    int y = 0;
    for (const QString& line : Lines()) {
      // With a page 100 high and rows 30 high, rows start at 0, 30 and 60; the fourth would end at
      // 120 and goes to a new page. The y > 0 test keeps a row taller than the page from leaving a
      // blank page before it.
      if (y + metrics.height() > pageHeight && y > 0) {
        if (!printer.newPage()) {
          ok = false;
          break;
        }
        y = 0;
      }
      // drawText takes the baseline, hence the ascent on top of the row's upper edge.
      painter.drawText(0, y + metrics.ascent(), line);
      y += metrics.lineSpacing();
    }
    // end() stands first so that it runs even after a failed newPage().
    ok = painter.end() && ok;
  }
  if (!ok) {
    User::ShowWarning(
        QStringLiteral(
            "Failed to print contents, make sure printer is correctly installed.\r\nPrinter error"),
        QString(), kPrinterError);
  }
  return ok;
}

// PrintTo has already shown the warning on failure, so its result is dropped. Exceptions stop here
// because Qt's signal delivery does not support them passing through.
void frmDebug::print() {
  try {
    QPrinter printer;
    PrintTo(printer);
  } catch (...) {
  }
}

// The file is opened without text mode, so the CR LF written here is not translated again. A false
// after opening can leave a partly written file.
bool frmDebug::SaveTo(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& line : Lines()) {
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (file.write(bytes) != bytes.size()) return false;
  }
  return true;
}

void frmDebug::saveAs() {
  try {
    QFileDialog dialog(this, QStringLiteral("Save..."), FileOperations::GetAppPath(),
                       QStringLiteral("Textfiles (*.txt)"));
    dialog.setObjectName(QStringLiteral("CommonDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveTo(dialog.selectedFiles().first());  // a failure ends the command silently
  } catch (...) {
  }
}
