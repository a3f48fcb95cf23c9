#include "foundations/sys_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include "foundations/associated_program.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/sys_operations_links.h"
#include "foundations/program_state/program_globals.h"

namespace SysOperations {
namespace {

MainWindowLink*& mainLink() {
  static MainWindowLink* link = nullptr;
  return link;
}

WaitWindowLink*& waitLink() {
  static WaitWindowLink* link = nullptr;
  return link;
}

// The text handed to the desktop's opener: a web address as it stands, a
// file as an absolute path, so a name that begins with "-" is no option.
bool isWebAddress(const QString& file) {
  if (QFileInfo::exists(file)) return false;
  const QUrl url(file, QUrl::StrictMode);
  return url.isValid() && url.scheme().size() > 1;
}

QString openerArgument(const QString& file) {
  return isWebAddress(file) ? file : QFileInfo(file).absoluteFilePath();
}

}  // namespace

void ShowOpenFailure(const QString& file) {
  User::ShowWarning(
      Lanuage::FormatText(Lanuage::GetText(972, QStringLiteral("The file '%s' could not be opened. "
                                                               "Please check if there are any programs "
                                                               "associated with this file.")),
                          {file}),
      Lanuage::GetText(973, QStringLiteral("Error opening file...")));
}

namespace {

// The program idle again after a failed open, and the warning.
void failureSteps(const QString& file) {
  if (WaitWindowLink* wait = waitLink()) wait->Unload();
  if (MainWindowLink* main = mainLink()) {
    main->SetBusyPointer(false);
    main->SetOccupied(false, true);
  }
  ShowOpenFailure(file);
}

void openAndWait(const QString& file) {
  if (MainWindowLink* main = mainLink()) {
    main->SetOccupied(true, true);
    main->SetBusyPointer(true);
  }
  if (WaitWindowLink* wait = waitLink()) {
    wait->ShowExternalViewerWait(mainLink() ? mainLink()->Window() : nullptr);
  }
  QCoreApplication::processEvents();

  const std::optional<AssociatedCommand> command = ResolveAssociatedCommand(file);
  if (!command) {
    failureSteps(file);
    return;
  }
  if (MainWindowLink* main = mainLink()) main->SetEnabled(false);
  // The program is the child itself, given its arguments as a vector: no
  // shell reads the path, and the wait ends when the viewer ends.
  QProcess process;
  process.setProgram(command->program);
  process.setArguments(command->arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QIODevice::NotOpen);
  if (!process.waitForStarted(10000)) {
    if (MainWindowLink* main = mainLink()) main->SetEnabled(true);
    failureSteps(file);
    return;
  }
  while (process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents();
    if (!g_bEcfMode) process.waitForFinished(100);
  }
  const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  if (MainWindowLink* main = mainLink()) main->SetEnabled(true);
  User::WriteLog(QStringLiteral("Terminated [") + QString::number(exitCode) + QStringLiteral("]: focus"),
                 true, LOG_INFO);

  if (WaitWindowLink* wait = waitLink()) wait->Hide();
  QCoreApplication::processEvents();
  if (WaitWindowLink* wait = waitLink()) wait->Unload();
  if (MainWindowLink* main = mainLink()) {
    main->SetBusyPointer(false);
    main->SetOccupied(false, true);
    QWidget* window = main->Window();
    if (window != nullptr && main->IsEnabled() && !window->isHidden()) {
      window->activateWindow();
      window->setFocus();
    }
    main->FocusActiveList();
  }
}

}  // namespace

void SetMainWindowLink(MainWindowLink* link) { mainLink() = link; }
void SetWaitWindowLink(WaitWindowLink* link) { waitLink() = link; }

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder) {
  if (!startFolder.isEmpty()) g_sLastExportLocation = startFolder;
  // A remembered folder that is gone opens its nearest existing parent: the
  // picker would otherwise offer the vanished name as the choice and refuse
  // every folder the user then picks with a "not found" box.
  QString start = g_sLastExportLocation;
  while (!start.isEmpty() && !QFileInfo(start).isDir()) {
    const QString up = QFileInfo(start).path();
    if (up == start) break;
    start = up;
  }
  const QString chosen = QFileDialog::getExistingDirectory(
      owner, title, start,
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return QString();
  g_sLastExportLocation = QDir::toNativeSeparators(chosen);
  return g_sLastExportLocation;
}

int SetTopMost(QWidget* window, bool onTop) {
  if (window == nullptr) return 0;
  const bool wasShown = !window->isHidden();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  // Changing the flags hides a window; it keeps its place and activation.
  if (wasShown) window->show();
  return onTop && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? 1 : 0;
}

QString FindAssociatedProgram(const QString& file) {
  const std::optional<AssociatedCommand> command = ResolveAssociatedCommand(file);
  return command ? command->program : QString();
}

void OpenWithAssociatedProgram(const QString& file, bool wait) {
  if (wait) {
    openAndWait(file);
    return;
  }
  if (isWebAddress(file)) {
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {file})) failureSteps(file);
    return;
  }
  // A file's program is started here: the desktop's opener would start,
  // find nothing and show nothing.
  const QString path = QFileInfo(file).absoluteFilePath();
  if (!QFileInfo::exists(path) || !StartAssociatedProgram(path)) failureSteps(file);
}

bool ShellOpenFile(const QString& file, bool wait) {
  const auto fail = [](int number, const QString& description) {
    User::ShowWarning(QString::number(number) + QStringLiteral(" (") + description +
                          QLatin1Char(')'),
                      QStringLiteral("Error..."));
    return false;
  };
  if (!wait) {
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {openerArgument(file)})) return true;
    return fail(2, QStringLiteral("The system cannot find the file specified."));
  }
  const std::optional<AssociatedCommand> command = ResolveAssociatedCommand(file);
  if (!command) {
    return fail(31, QStringLiteral("There is no application associated with the given file "
                                   "name extension."));
  }
  QProcess process;
  process.setProgram(command->program);
  process.setArguments(command->arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(QIODevice::NotOpen);
  if (!process.waitForStarted(10000))
    return fail(2, QStringLiteral("The system cannot find the file specified."));
  while (process.state() != QProcess::NotRunning) {
    QCoreApplication::processEvents();
    process.waitForFinished(100);
  }
  return true;
}

void DeleteAfterViewing(const QString& file, qint64 elapsedMs) {
  if (elapsedMs <= 400 || !FileOperations::FileExists(file)) return;
  SetReadOnly(file, false);
  QFile::remove(file);
}

void OpenTempFileAndDelete(const QString& file) {
  QElapsedTimer clock;
  clock.start();
  OpenWithAssociatedProgram(file, true);
  DeleteAfterViewing(file, clock.elapsed());
}

void SetReadOnly(const QString& file, bool readOnly) {
  const QByteArray native = QFile::encodeName(file);
  struct stat st;
  // A link is not followed: its target may be anybody's file, kept
  // read-only on purpose.
  if (file.isEmpty() || ::lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode)) return;
  const bool isReadOnly = (st.st_mode & S_IWUSR) == 0;
  if (isReadOnly == readOnly) return;
  mode_t mode = st.st_mode & 07777;
  if (readOnly) {
    mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // Both roads refuse a link put at the name since the look above.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::fchmod(fd, mode);
    ::close(fd);
  } else {
    ::fchmodat(AT_FDCWD, native.constData(), mode, AT_SYMLINK_NOFOLLOW);
  }
}

}  // namespace SysOperations
