#include "shell/frm_splash.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <memory>

#include "controls/control_site.h"
#include "controls/trovbtn.h"
#include "foundations/app_help.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/prog_state.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/program_state/splash_progress.h"
#include "foundations/registry.h"
#include "foundations/resource_pictures.h"
#include "foundations/sys_info.h"
#include "foundations/sys_operations.h"
#include "foundations/version_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/work_windows.h"
#include "shell/caption.h"
#include "shell/hp.h"
#include "shell/main_startup.h"
#include "shell/message_window.h"
#include "shell/splash_log.h"
#include "shell/startup/log_header.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/write_wait_setting.h"

namespace frmSplash {
namespace {

constexpr double kDesignWidthTwips = 4770;
constexpr double kDesignHeightTwips = 3495;

// Never destroyed with the statics: they also go at an exit() while the
// application object is up (Qt's X connection calls it when the display
// goes, EndProgram calls it), after some of Qt's own globals, and a window
// destroyed then crashes. The window goes with Unload, which also runs when
// the application object goes; an exit() before that leaves it to the
// process's end.
std::unique_ptr<Form>& form() {
  static std::unique_ptr<Form>& f = *new std::unique_ptr<Form>;
  return f;
}

std::unique_ptr<shell::SingleInstanceLock>& instanceLock() {
  static std::unique_ptr<shell::SingleInstanceLock> lock;
  return lock;
}

bool hiddenLayout() { return g_bEcfHidden && g_bEcfMode; }

void centre(QWidget* w, QSize size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  w->move(area.x() + (area.width() - size.width()) / 2,
          area.y() + (area.height() - size.height()) / 2);
}

// The bar's saved properties in the window's form data: extent 6667 x 132
// HIMETRIC, Min 0, Value 100, Max 100, Color 192, StepWidth 2, StepSpacing 2.
QByteArray savedBarProperties() {
  static const unsigned char bytes[] = {
      0x00, 0x03, 0x00, 0x00, 0x0B, 0x1A, 0x00, 0x00, 0x84, 0x00, 0x00, 0x00,  // version, extent
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00,                                      // Min
      0x03, 0x00, 0x64, 0x00, 0x00, 0x00,                                      // Value
      0x03, 0x00, 0x64, 0x00, 0x00, 0x00,                                      // Max
      0x13, 0x00, 0xC0, 0x00, 0x00, 0x00,                                      // Color
      0x03, 0x00, 0x02, 0x00, 0x00, 0x00,                                      // StepWidth
      0x03, 0x00, 0x02, 0x00, 0x00, 0x00,                                      // StepSpacing
  };
  return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

int barNumber(controls::ControlSite* bar, com::DISPID member) {
  return int(bar->GetNumber(member).value_or(0));
}

QSize twipsSize(double width, double height) {
  return QSize(int(std::lround(ui::twipsToPixelsX(width))),
               int(std::lround(ui::twipsToPixelsY(height))));
}

}  // namespace

Form::Form() {
  setObjectName(QStringLiteral("frmSplash"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  setFixedSize(twipsSize(kDesignWidthTwips, kDesignHeightTwips));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setScaledContents(true);
  Image1->setGeometry(int(std::lround(ui::twipsToPixelsX(15))), 0,
                      int(std::lround(ui::twipsToPixelsX(4740))),
                      int(std::lround(ui::twipsToPixelsY(3495))));

  TrovProgressBar = new controls::ControlSite(this);
  TrovProgressBar->setObjectName(QStringLiteral("TrovProgressBar"));
  TrovProgressBar->setGeometry(int(std::lround(ui::twipsToPixelsX(960))),
                               int(std::lround(ui::twipsToPixelsY(3240))),
                               int(std::lround(ui::twipsToPixelsX(3780))),
                               int(std::lround(ui::twipsToPixelsY(75))));
  if (com::FAILED(TrovProgressBar->Create(com::CLSID_TrovProgressBar))) {
    // As a form whose control is missing: the box, the log line, the end.
    shell::ReportInitialisationError(
        {339, QStringLiteral("Component 'TrovBtn.dll' or one of its dependencies not correctly "
                             "registered: a file is missing or invalid")});
  }
  TrovProgressBar->LoadProperties(savedBarProperties());
  TrovProgressBar->raise();

  SetProgressHandler([](int step) {
    if (!form()) return;
    controls::ControlSite* bar = form()->TrovProgressBar;
    SetProgress(barNumber(bar, com::DISPID_TrovProgressBar_Value) + step,
                barNumber(bar, com::DISPID_TrovProgressBar_Max));
  });
}

Form::~Form() { SetProgressHandler({}); }

void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (hiddenLayout()) SysOperations::SetTopMost(this, true);
}

void Form::closeEvent(QCloseEvent* event) {
  SysOperations::SetTopMost(this, false);
  g_bSplashActive = false;
  unsetCursor();
  hide();
  event->accept();
}

Form* Instance() {
  if (!form()) {
    form() = std::make_unique<Form>();
    qAddPostRoutine(&Unload);
  }
  return form().get();
}

void Unload() {
  if (!form()) return;
  qRemovePostRoutine(&Unload);
  g_bSplashActive = false;
  form()->close();
  form().reset();
}

bool HoldsInstanceLock() { return instanceLock() && instanceLock()->held(); }

void ReadSwitches() {
  if (SysInfo::HasSwitch(QStringLiteral("ecf"))) {
    g_bEcfMode = true;
    g_bEcfHidden = SysInfo::HasSwitch(QStringLiteral("hidden"));
  }
}

bool Initialize() {
  ReadSwitches();
  if (!instanceLock()) instanceLock() = std::make_unique<shell::SingleInstanceLock>(
                           QCoreApplication::applicationName());
  const QString templateText =
      Lanuage::GetText(662, QStringLiteral("Sortavo %s.%s.%s %sby Velmora"));
  const QString prefix = templateText.left(templateText.indexOf(QStringLiteral("%s")));
  // Until the caption is first set, the application's title is the product's
  // name, not the program file's.
  ui::SetApplicationTitle(prefix.trimmed());
  if (!instanceLock()->anotherInstanceRuns()) {
    g_bSplashActive = false;
    return false;
  }
  ui::MsgBox(Lanuage::GetText(1145, QStringLiteral("Sortavo is already running.")),
             QMessageBox::Warning);
  shell::SetApplicationTitle(QString());
  // A hidden start takes no focus, also not for the program already running.
  if (ui::MayTakeFocus()) shell::RaiseRunningInstance(prefix);
  return true;
}

void SetProgress(int value, int max) {
  QCoreApplication::processEvents();
  if (!g_bSplashActive || !form()) return;
  form()->TrovProgressBar->PutLong(com::DISPID_TrovProgressBar_Max, max);
  form()->TrovProgressBar->PutLong(com::DISPID_TrovProgressBar_Value, std::min(value, max));
}

void ArrangeSplash() {
  Form* f = Instance();
  if (hiddenLayout()) {
    f->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    f->setWindowTitle(Lanuage::FormatText(Lanuage::GetText(174, QStringLiteral("Sortavo 5")),
                                          {QString()}));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize design = twipsSize(kDesignWidthTwips, kDesignHeightTwips);
    f->move(area.x() + int((area.width() - design.width()) * 0.9),
            area.y() + int((area.height() - design.height()) * 0.9));
    f->setFixedSize(twipsSize(5115, 1935));
    f->TrovProgressBar->setGeometry(8, 88, 321, 9);
    f->TrovProgressBar->PutLong(com::DISPID_TrovProgressBar_Color, 0);
    return;
  }
  centre(f, f->size());
  f->show();
  if (f->Image1->pixmap().isNull()) {
    Resource::LoadResBitmap(f->Image1, 25020);
    QRect bar = f->TrovProgressBar->geometry();
    bar.setWidth(252);
    bar.moveTop(216);
    if constexpr (ReaderEdition) {
      // The reader's own installation names its database in TvDatabase.
      const QString program = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
      if (!Registry::GetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                               QStringLiteral("TvDatabase"))
               .isEmpty() ||
          program.toLower() == QStringLiteral("trovreader")) {
        bar.setWidth(164);
        bar.moveTop(209);
      }
    }
    f->TrovProgressBar->setGeometry(bar);
  }
  QCoreApplication::processEvents();
}

bool Load(const std::function<void(bool hidden)>& createMainWindow) {
  // The start-up's settings writes go to the file together: the crash
  // marker's reset at once (it flushes), the rest when the main window's
  // start-up ends its own batch (or when this one ends without it).
  Registry::WriteBatch startupWrites;
  User::CheckProgState();
  // Before the window is made: its controls' failure is the first box, and
  // a hidden command-mode program answers it itself.
  ReadSwitches();
  Form* f = Instance();
  f->setCursor(Qt::BusyCursor);
  if (g_bSplashActive) return true;
  g_bSplashActive = true;
  f->TrovProgressBar->PutLong(com::DISPID_TrovProgressBar_Value, 0);
  f->TrovProgressBar->PutLong(com::DISPID_TrovProgressBar_Max, 180);
  QCoreApplication::processEvents();
  ArrangeSplash();
  SetUpLog();
  shell::WriteLogHeader();
  shell::LogUnusableWriteWait();
  if (HP::CheckSystemComponents()) HP::RunComponentUpdate();
  User::WriteLog(QStringLiteral("Setting up language"), true, LOG_INFO);
  if (!Resource::CheckResourceLibraryVersion()) return false;
  g_sHelpFile = AppHelp::DefaultHelpFile();
  User::WriteLog(QStringLiteral("Helpfile: ") + g_sHelpFile, true, LOG_INFO);
  // A hidden command-mode program shows no window while it starts either.
  ui::ShowWorkWindow(*f);
  if (g_bEcfHidden) {
    User::WriteLog(QStringLiteral("ECF: Launch hidden"), true, LOG_NOTICE);
    createMainWindow(true);
  } else {
    createMainWindow(false);
  }
  return true;
}

}  // namespace frmSplash
