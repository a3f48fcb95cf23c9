/*
 * Lays out the launcher's window by hand and connects its controls. The constructor measures the
 * font first, because every control is placed through dialogUnits(), and the painted line uses the
 * same base sizes. OK, Enter or a double click leads to OnOK(), which starts the installer of the
 * selected row and ends the dialog. The movie link keeps its own hover state and mouse grab, which
 * must be given up before anything else opens.
 */
#include "setup/language_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "setup/launcher.h"
#include "setup/sortavo_icon.h"

namespace Setup {

// ---- the link

CMovieLink::CMovieLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  font.setWeight(QFont::Weight(500));
  font.setUnderline(true);
  setFont(font);
  setAlignment(Qt::AlignCenter);
  // Without tracking, moves arrive only while a button is down, and the hover would not start.
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);
  setAutoFillBackground(false);
  // The flag is already false; the call is needed for the grey colour.
  setHover(false);
}

void CMovieLink::setHover(bool hover) {
  hover_ = hover;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, hover ? QColor(0x0F, 0x00, 0x80) : QColor(0x58, 0x58, 0x58));
  setPalette(p);
  update();
}

void CMovieLink::mouseMoveEvent(QMouseEvent* event) {
  if (!hover_) {
    setHover(true);
    // With the mouse grabbed, moves outside the label still arrive here, and the branch below can
    // end the hover. Each grab needs its release, or other widgets get no mouse input.
    grabMouse();
  } else if (!rect().contains(event->position().toPoint())) {
    setHover(false);
    releaseMouse();
  }
  QLabel::mouseMoveEvent(event);
}

void CMovieLink::leaveEvent(QEvent* event) {
  // Where no pointer grab is seen (some platforms), leaving still ends the
  // hover.
  if (hover_) {
    setHover(false);
    releaseMouse();
  }
  QLabel::leaveEvent(event);
}

void CMovieLink::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press that is dragged off the link and let go outside it does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

void CMovieLink::ClearHover() {
  releaseMouse();
  setHover(false);
}

// ---- the dialog

CLanguageDlg::CLanguageDlg(QWidget* parent, const QString& programFolder)
    : QDialog(parent),
      programFolder_(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                             : programFolder) {
  setWindowTitle(QStringLiteral("Welcom to Sortavo Setup"));
  // A title and no close button; the window manager's close is refused.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  icon_ = SortavoIcon();
  setWindowIcon(icon_);

  // Dialog units from the dialog's font, as a dialog template is laid out.
  const QFontMetrics fm(font());
  // The average width of the 52 letters, rounded: their width over 26 is twice the average, and
  // adding 1 before halving rounds up. A width of 312 gives 12, then 13 / 2 = 6; a width of 338
  // gives 13, then 14 / 2 = 7.
  baseX_ = std::max(1, (fm.horizontalAdvance(QStringLiteral(
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                            26 +
                        1) /
                           2);
  baseY_ = std::max(1, fm.height());
  // At base units of 6 x 13 this is 292 x 214 pixels. The width may still grow below, the height
  // does not.
  setFixedSize(dialogUnits(0, 0, 195, 132).size());

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setGeometry(dialogUnits(45, 113, 50, 12));
  ok_->setDefault(true);
  const struct {
    const char* text;
    int x, y, w, h;
  } statics[] = {{"Please select your language.", 41, 4, 121, 8},
                 {"Selecteer hieronder de gewenste taal.", 41, 14, 122, 9},
                 {"Available languages / Beschikbare talen:", 6, 29, 161, 8}};
  int width = this->width();
  for (const auto& s : statics) {
    auto* label = new QLabel(QString::fromUtf8(s.text), this);
    QRect place = dialogUnits(s.x, s.y, s.w, s.h);
    // A text never cut: its control, and the dialog with it, grow to fit.
    place.setWidth(std::max(place.width(), label->sizeHint().width()));
    place.setHeight(std::max(place.height(), label->sizeHint().height()));
    label->setGeometry(place);
    // The right edge of a QRect is its last pixel, hence the + 1; six units of margin follow. At 6
    // x 13 a label at x = 9 that needs 300 pixels asks for a dialog of 9 + 300 + 9 = 318.
    width = std::max(width, place.right() + 1 + dialogUnits(6, 0, 0, 0).x());
  }
  setFixedWidth(width);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1000"));
  list_->setGeometry(dialogUnits(6, 40, 183, 51));
  // OnOK() uses the row as an index into the language table, so that table has to be in the list's
  // sorted order too.
  list_->setSortingEnabled(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QString::number(kCancelId));
  cancel_->setGeometry(dialogUnits(100, 113, 50, 12));
  link_ =
      new CMovieLink(QStringLiteral("View introduction movie / Introductie film bekijken"), this);
  link_->setObjectName(QStringLiteral("1004"));
  link_->setGeometry(dialogUnits(6, 95, 183, 8).adjusted(0, 0, 0, 6));

  setTabOrder(ok_, list_);
  setTabOrder(list_, cancel_);
  setTabOrder(cancel_, link_);

  for (const Language& l : kLanguages) list_->addItem(QString::fromUtf8(l.text));
  // Looked up by its text, so the preselection does not depend on where sorting puts it.
  const auto english = list_->findItems(QString::fromUtf8(kLanguages[0].text), Qt::MatchExactly);
  if (!english.isEmpty()) list_->setCurrentItem(english.front());

  connect(ok_, &QPushButton::clicked, this, &CLanguageDlg::OnOK);
  connect(cancel_, &QPushButton::clicked, this, &CLanguageDlg::OnCancel);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  connect(link_, &CMovieLink::clicked, this, &CLanguageDlg::OnMovieLinkClicked);
}

// Four units make one base width and eight one base height, rounded down. At 6 x 13 the OK
// button's (45, 113, 50, 12) becomes (67, 183, 75, 19).
QRect CLanguageDlg::dialogUnits(int x, int y, int w, int h) const {
  return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
}

void CLanguageDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // With OK focused and English preselected, Enter alone starts the English installer.
  ok_->setFocus();
}

// Cancel and Escape still end the dialog, as they go through reject() and not through a close
// event.
void CLanguageDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void CLanguageDlg::OnOK() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // With nothing selected the dialog stays open and starts nothing.
  if (selected.isEmpty()) return;
  // The list is sorted; its row is the index of the language table.
  const QString installer = InstallerPath(list_->row(selected.front()));
  if (installer.isEmpty()) return;
  QString reason;
  if (!StartDetached(installer, &reason)) {
    // As the desktop's own report of a program that will not start.
    QMessageBox::warning(this, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                         QStringLiteral("Cannot start %1:\n%2").arg(installer, reason));
  }
  // Reached after a failed start as well, once the warning is closed, so Accepted does not prove
  // that an installer runs.
  accept();
}

void CLanguageDlg::OnCancel() { reject(); }

void CLanguageDlg::OnMovieLinkClicked() {
  // Must come first: a link that still held the mouse would take the clicks meant for the message
  // box.
  link_->ClearHover();
  const QString movie = MoviePath(programFolder_);
  if (FileReadable(movie)) {
    OpenWithDesktop(movie);
  } else {
    QMessageBox::warning(this, QFileInfo(QCoreApplication::applicationFilePath()).baseName(),
                         QStringLiteral("File not found!"));
  }
}

void CLanguageDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter p(this);
  // The icon's place is in pixels and does not scale with the font, unlike the controls.
  p.drawPixmap(11, 9, icon_);
  // The etched line above the buttons, where it lay at the dialog's
  // original font (8 to 283 and 172 pixels at 6 x 13 base units).
  const int left = 8 * baseX_ / 6, right = 283 * baseX_ / 6;
  const int y = 172 * baseY_ / 13;
  // A dark line with a light one a pixel below it gives the etched look.
  p.setPen(QPen(palette().color(QPalette::Dark), 1));
  p.drawLine(left, y, right, y);
  p.setPen(QPen(palette().color(QPalette::Light), 1));
  p.drawLine(right, y + 1, left, y + 1);
}

}  // namespace Setup
