#include "shell/main_startup.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <exception>

#include "capture/frm_ocr.h"
#include "commandserver/ecf_server_start.h"
#include "folders/main_folders.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/private_temp.h"
#include "foundations/program_end.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/program_state/splash_progress.h"
#include "foundations/registry.h"
#include "output/mail_folder.h"
#include "search/search_hooks.h"
#include "shell/caption.h"
#include "shell/capture_wiring.h"
#include "shell/ecf_command_wiring.h"
#include "shell/frm_main.h"
#include "shell/frm_splash.h"
#include "shell/message_window.h"
#include "shell/search_wiring.h"
#include "shell/splash_log.h"
#include "shell/startup/install_log.h"
#include "shell/startup/main_settings.h"
#include "viewer/main_viewer.h"

namespace shell {
namespace {

template <typename F, typename... A>
void call(const F& hook, A&&... args) {
  if (hook) hook(std::forward<A>(args)...);
}

StartupError describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StartupError& e) {
    return e;
  } catch (const std::exception& e) {
    return {5, QString::fromUtf8(e.what())};
  } catch (...) {
    return {5, QStringLiteral("Invalid procedure call or argument")};
  }
}

// Runs one step of a group that goes on after a failure.
template <typename F>
void step(F&& f) {
  try {
    f();
  } catch (...) {
    ReportInitialisationError(describe(std::current_exception()));
  }
}

}  // namespace

std::optional<int>& startupEnd() {
  static std::optional<int> code;
  return code;
}

std::optional<int> StartupEnded() { return startupEnd(); }

StartupHooks& Hooks() {
  static StartupHooks hooks;
  return hooks;
}

void ReportInitialisationError(const StartupError& error) {
  // An error before the start-up window set up the log (its own control
  // missing) still leaves its lines there: a hidden program's box is
  // answered into the log, and the program may end right after.
  if (g_sLogFile.isEmpty()) frmSplash::SetUpLog();
  User::ShowError(error.description, QString(), error.number);
  User::WriteLog(QStringLiteral("Error code %1 while initializing").arg(error.number), true,
                 LOG_ERROR);
  if (error.number == 339) EndProgram(1);
}

MainStartup::MainStartup(frmMain& main) : main_(main) {
  main_.AttachStartup(this);
  main_.installEventFilter(this);
  SetRaiseTarget(&main_);
}

MainStartup::~MainStartup() {
  main_.AttachStartup(nullptr);
  main_.removeEventFilter(this);
  SetRaiseTarget(nullptr);
}

void MainStartup::Create(bool show) {
  if (!settingsWrites_) settingsWrites_ = std::make_unique<Registry::WriteBatch>();
  earlyInitialisation();
  try {
    loadSteps();
  } catch (...) {
    ReportInitialisationError(describe(std::current_exception()));
  }
  lateInitialisation();
  if (g_bEcfMode && g_bEcfHidden) return;
  if (!show) return;
  main_.show();
  // Where no window manager hands out activations (a bare X server, the
  // offscreen platform) the first activation runs once the window is up.
  QTimer::singleShot(0, this, &MainStartup::Activate);
}

bool MainStartup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &main_ && event->type() == QEvent::WindowActivate)
    QTimer::singleShot(0, this, &MainStartup::Activate);
  return QObject::eventFilter(watched, event);
}

void MainStartup::earlyInitialisation() {
  step([&] {
    m_bShowErrors = true;
    m_bAdminMode = true;
  });
  step([&] { DeleteStalePicBackup(FileOperations::GetTempDir()); });
  // Private temporary folders of earlier runs that were killed.
  step([&] { PrivateTemp::RemoveStale(FileOperations::GetTempDir()); });
  // Mail folders of earlier runs that ended before the mail library could
  // delete their files.
  step([&] { output::RemoveStaleMailFolders(FileOperations::GetTempDir()); });
  step([&] { WriteProgramPathAndVersion(); });
  step([&] { User::WriteLog(QStringLiteral("Setup resolution..."), true, LOG_INFO); });
  step([&] { main_.Folders().lvActiveRef = main_.Folders().lvFolders; });
}

void MainStartup::loadSteps() {
  // 1
  g_bSetStateEnabled = true;
  if (g_bEcfMode || ReaderEdition) {
    main_.Folders().lvFolders->setDragEnabled(false);
    main_.Folders().lvSearchResults->setDragEnabled(false);
  }
  // 2
  main_.hide();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    main_.move(area.x() + (area.width() - main_.frameGeometry().width()) / 2,
               area.y() + (area.height() - main_.frameGeometry().height()) / 2);
  }
  call(Hooks().loadGeometry);
  // 3-6
  // The log file the start-up window chose already is this one; a run
  // without it (a test, a tool) keeps its own.
  if (g_sLogFile.isEmpty()) g_sLogFile = FileOperations::GetAppPath() + QStringLiteral("/sortavo.log");
  m_bMultiExport = MultiExportRequested();
  main_.SetOccupied(false, true);
  if (m_bMultiExport)
    User::WriteLog(QStringLiteral("Multiple document export enabled."), true, LOG_INFO);
  // 7-10
  User::FixInstallLog();
  User::WriteLog(QStringLiteral("Initialising interface..."), true, LOG_INFO);
  call(Hooks().placeSplitters);
  QCoreApplication::processEvents();
  call(Hooks().initListViews);
  // 11-12
  g_sConfiguredDatabase = ReadConfiguredDatabase();
  g_nJpgQuality = ReadJpgQuality();
  // 13-14
  ocr_ = new frmOcr(&main_);
  main_.UseOcrForm(*ocr_);
  // The search dialog is made at the first activation; it takes the
  // barcode state then.
  // The engine loads on a worker thread meanwhile; the barcode field, the
  // caption and the commands follow when it has answered.
  ocr_->StartOcrEngine(
      static_cast<std::intptr_t>(main_.winId()),
      [this](bool enabled) {
        barcode_ = enabled;
        if (!search_.isNull() && !ReaderEdition) search_->EnableContents(barcode_);
      },
      [this] {
        SetCaption(&main_);
        if (g_bActivated) call(Hooks().setState);
      });
  // The scan dialog scans into the viewer's working image.
  newPic_ = new dlgNewPic(main_.Viewer().lMain, &main_);
  // The scanners are enumerated when the scan dialog, a scan command or the
  // source chooser first needs them.
  step([&] { newPic_->Form_Initialize(false); });
  step([&] { capture_ = WireCapture(main_, *newPic_, [this] { return ocr_.data(); }); });
  step([&] { WireSearch(main_, [self = QPointer<MainStartup>(this)]() -> dlgSearch* {
    return self ? self->LoadSearch() : nullptr;
  }); });
  step([&] { WireCaptureCommands(main_, *this); });
  // 15-18
  SetCaption(&main_);
  call(Hooks().setToolbars, m_bAdminMode);
  call(Hooks().setMenus, m_bAdminMode);
  if (g_bSplashActive) frmSplash::PbIncrease(50);
  if (g_bSplashActive) frmSplash::SetProgress(200, 200);
  // 19 has no counterpart on the built-in imaging control; 20 and 24 (the
  // window and its lists subclassed) come with the window itself.
  // 21-23
  main_.m_bResizedBefore = false;
  call(Hooks().initViewer);
  const std::int32_t cacheSize = ReadCacheSize();
  g_bSplashActive = false;
  call(Hooks().applyCacheSize, cacheSize);
}

void MainStartup::lateInitialisation() {
  step([&] { call(Hooks().selectFirstItem); });
  step([&] { g_sLastExportLocation = ReadLastExportLocation(); });
  step([&] {
    if (frmSplash::Form* splash = frmSplash::Instance()) splash->hide();
  });
  step([&] { call(Hooks().showViewer, false); });
  // The recognition form stays loaded, hidden: the recognition commands
  // work through it.
  step([&] {
    if (g_bEcfMode && g_bEcfHidden) Activate();
  });
}

void MainStartup::Activate() {
  if (g_bActivated || activating_) return;
  activating_ = true;
  try {
    g_bSetStateEnabled = false;
    call(Hooks().enableCommands, false);
    if (g_bEcfMode) {
      const bool listening = ECF::StartServer();
      if (!listening && g_bEcfHidden) {
        // Nobody can reach a hidden program without its channel, nor end
        // it: it ends now, and its lock goes with it.
        User::WriteLog(QStringLiteral("ECF: The command channel could not be opened; the hidden "
                                      "program ends."),
                       true, LOG_ERROR);
        startupEnd() = 1;
        activating_ = false;
        settingsWrites_.reset();
        return;
      }
      main_.setVisible(!g_bEcfHidden);
      // A visible program goes on for its user, but no client reaches it.
      if (listening)
        User::WriteLog(QStringLiteral("ECF: Initialized: listening..."), true, LOG_NOTICE);
      else
        User::WriteLog(QStringLiteral("ECF: The command channel could not be opened; no client "
                                      "can reach the program."),
                       true, LOG_ERROR);
    }
    g_bOccupied = true;
    SetBusyPointer(&main_, true);
    QCoreApplication::processEvents();
    const bool readOnly = Hooks().readOnlyDatabase && Hooks().readOnlyDatabase();
    // In command mode the archive is the client's to choose, and its opening
    // checks it; the one configured is not touched at the start (its check
    // could ask the user about it while clients wait).
    if (!ReaderEdition && !readOnly && !g_bEcfMode) {
      const std::int32_t check = Registry::GetDWORDDefault(
          HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
          QStringLiteral("DatabaseCheck"), 1);
      call(Hooks().dbCheckVersion, g_sConfiguredDatabase, check == 1);
      const bool memo = Hooks().addMemoSupport && Hooks().addMemoSupport(g_sConfiguredDatabase);
      if (memo)
        User::WriteLog(QStringLiteral("Memo support enabled"), true, LOG_INFO);
      else
        User::WriteLog(QStringLiteral("Memo support is NOT enabled"), true, LOG_ERROR);
    }
    if (!g_bEcfMode) {
      if (ReaderEdition && !FileOperations::FileExists(g_sConfiguredDatabase))
        call(Hooks().openDatabaseCommand);
      else
        call(Hooks().dbInitialise, g_sConfiguredDatabase);
    }
    SetCaption(&main_);
    call(Hooks().setUserMode, m_bAdminMode);
    if (search_.isNull()) makeSearch();
    if (!ReaderEdition) search_->EnableContents(barcode_);
    search_->SetWords(Hooks().words);
    search_->DoRefresh();
    const bool readOnlyNow = Hooks().readOnlyDatabase && Hooks().readOnlyDatabase();
    if (!readOnlyNow && !ReaderEdition && newPic_) newPic_->SetSearchWords();
    if (!g_sOpenDatabase.isEmpty())
      User::WriteLog(QStringLiteral("Database loaded"), true, LOG_INFO);
    else
      User::WriteLog(QStringLiteral("Database not loaded"), true, LOG_ERROR);
  } catch (...) {
    // Reported like the creation's errors; the steps that give the program
    // back to the user still run.
    ReportInitialisationError(describe(std::current_exception()));
  }
  QCoreApplication::processEvents();
  g_bActivated = true;
  g_bOccupied = false;
  SetBusyPointer(&main_, false);
  activating_ = false;
  step([&] { call(Hooks().selectListItem, 1); });
  step([&] { call(Hooks().enableCommands, true); });
  g_bSetStateEnabled = true;
  step([&] { call(Hooks().setState); });
  settingsWrites_.reset();
}

void MainStartup::makeSearch() {
  // Later loads of the dialog (the command server unloads it) ask again.
  search::Hooks().mainFolders = [main = QPointer<frmMain>(&main_)]() -> folders::MainFolders* {
    return main ? &main->Folders() : nullptr;
  };
  search::Hooks().adminMode = [self = QPointer<MainStartup>(this)] {
    return self && self->m_bAdminMode;
  };
  search::Hooks().contentsAvailable = [self = QPointer<MainStartup>(this)] {
    return ReaderEdition || (self && self->barcode_);
  };
  search_ = new dlgSearch(&main_);
  main_.Folders().hooks.isSearching = [s = search_] { return s && s->m_bIsSearching; };
}

dlgSearch* MainStartup::LoadSearch() {
  if (search_.isNull()) {
    makeSearch();
    search_->SetWords(Hooks().words);
  }
  return search_;
}

}  // namespace shell
