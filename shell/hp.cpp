/*
 * Looks up the file registered for the imaging class, judges its version, and prepares the
 * hand-over to a separate updater. CheckSystemComponents stores the folder of that file in a
 * static, and RunComponentUpdate later reads it for the parameter file, so the check has to come
 * first or the folder is empty. WriteVarList refuses a name that already exists, which is why the
 * old file is unlinked before it is written.
 */
#include "platform/ui/message_box.h"
#include "shell/hp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_end.h"
#include "foundations/sys_info.h"
#include "foundations/version_info.h"
#include "shell/startup/program_version.h"
#include "foundations/program_state/program_globals.h"

namespace HP {
namespace {

// A function-local static is built on first use, so a caller may set the lookup before this file's
// own statics would have been ready.
ComponentLookup& lookup() {
  static ComponentLookup l;
  return l;
}

// Filled by CheckSystemComponents as soon as a registered file is found, even if its version then
// proves current; empty until then.
QString& installationFolder() {
  static QString folder;
  return folder;
}

QString varListPath() { return FileOperations::GetTempDir() + QStringLiteral("/varlist.tmp"); }

}  // namespace

// Passing an empty function takes the lookup away again: the check then sees no path and returns
// false.
void SetComponentLookup(ComponentLookup l) { lookup() = std::move(l); }

QString UpdaterPath() { return FileOperations::GetAppPath() + QStringLiteral("/system.pch"); }

// Switch and path form one list element, so a space in the temporary folder does not split the
// argument.
QStringList UpdaterArguments() { return {QStringLiteral("/M=") + varListPath()}; }

bool IsOutdated(const std::int16_t field[4]) {
  return Resource::CompareVersion(field[0], field[1], field[2], field[3], 12, 1, 0, 56) == 2;
}

QString InstallationFolder(const QString& registeredPath) {
  // The path is cut as text, without looking at the disk: "/opt/ctl/a.ocx" gives "/opt/ctl". The
  // loop stops at one character so that the root "/" survives.
  QString folder = QFileInfo(registeredPath).path();
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

bool CheckSystemComponents() {
  // A stale file may be a link planted by someone else: removing the name
  // never touches what it points at.
  ::unlink(QFile::encodeName(varListPath()).constData());
  // Whatever the lookup or the version reading throws ends as a logged false, so start-up is not
  // stopped by it.
  try {
    // Calling an empty std::function throws, hence the test first. A path of blanks only is
    // trimmed to nothing and counts as not registered.
    const QString path =
        lookup() ? lookup()(QString::fromLatin1(kImagingClassId)).trimmed() : QString();
    // The program's own imaging control is built in and always current: only
    // an outside control registered for the class can be out of date.
    if (path.isEmpty()) return false;
    if (!QFileInfo(path).isFile()) {
      User::WriteLog(QStringLiteral("Warning: unable to detect (critical) system components!"),
                     true, LOG_ERROR);
      return false;
    }
    installationFolder() = InstallationFolder(path);
    if (g_nLogLevel > 1)
      User::WriteLog(QStringLiteral("Detected installation folder: ") + installationFolder(), true,
                     LOG_INFO);
    Resource::VersionInfo info;
    Resource::ReadVersionInfo(path, info);
    if (g_nLogLevel > 1)
      User::WriteLog(QStringLiteral("Detected installation version: ") + info.text, true,
                     LOG_INFO);
    if (!IsOutdated(info.field)) return false;
    // Only an outdated control needs the updater; its absence then is the
    // failure.
    if (!QFileInfo::exists(UpdaterPath())) {
      User::WriteLog(QStringLiteral("Patch file was not found!"), true, LOG_ERROR);
      User::WriteLog(QStringLiteral("An error occured while verifying installed components!"),
                     true, LOG_ERROR);
      return false;
    }
    return true;
  } catch (...) {
    User::WriteLog(QStringLiteral("An error occured while verifying installed components!"), true,
                   LOG_ERROR);
    return false;
  }
}

QStringList VarListLines(const QString& folder) {
  const QString title = Lanuage::GetText(kTextTitle, QStringLiteral("Sortavo"));
  const QString str1 = Lanuage::GetText(kTextStr1, QStringLiteral("Updating system files..."));
  const QString str2 = Lanuage::GetText(
      kTextStr2,
      QStringLiteral("Sortavo is updating system files. This may take a few minutes..."));
  const QString str3 = Lanuage::FormatText(
      Lanuage::GetText(
          kTextStr3,
          QStringLiteral("The files could not be updated. The folder '%s' does not exist!")),
      {folder});
  // The same folder appears twice, bare in INSTDIR and inside the finished sentence of STR3.
  return {QStringLiteral("INSTDIR=") + folder,
          QStringLiteral("NVER=%1.%2").arg(shell::kVersionMajor).arg(shell::kVersionMinor),
          QStringLiteral("LAUNCH=") + QCoreApplication::applicationFilePath(),
          QStringLiteral("CMDLIST=") + SysInfo::CommandLineText(),
          QStringLiteral("TITLE=") + title,
          QStringLiteral("STR1=") + str1,
          QStringLiteral("STR2=") + str2,
          QStringLiteral("STR3=") + str3};
}

bool WriteVarList(const QString& path, const QStringList& lines) {
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  QByteArray bytes;
  for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
  qsizetype done = 0;
  // One write may take only part of the bytes, so the loop goes on from `done`; an error or zero
  // ends it with `done` short of the size.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) break;
    done += n;
  }
  // The close stands first so that it runs even after a short write; its own failure also counts,
  // as data may be lost there.
  const bool ok = ::close(fd) == 0 && done == bytes.size();
  if (!ok) ::unlink(QFile::encodeName(path).constData());
  return ok;
}

void RunComponentUpdate() {
  const QString question = Lanuage::FormatText(Lanuage::GetText(
      kTextQuestion, QStringLiteral("Sortavo has detected outdated system components that need "
                                    "to be updated.%n%nUpdate these files now?")));
  const QString title = Lanuage::GetText(kTextQuestionTitle, QStringLiteral("Update?"));
  if (ui::MsgBox(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, title) !=
      QMessageBox::Yes)
    return;
  // Looked for again because the file may have gone since the check, for instance while the
  // question was open.
  if (!QFileInfo::exists(UpdaterPath())) {
    ui::MsgBox(QStringLiteral("File not found! Please reinstall Sortavo."), QMessageBox::Warning,
               QMessageBox::Ok, QStringLiteral("File not found..."));
    return;
  }
  ::unlink(QFile::encodeName(varListPath()).constData());
  if (!WriteVarList(varListPath(), VarListLines(installationFolder()))) return;
  // The parameter file must be complete before the updater starts, and the program ends only once
  // the start has succeeded; otherwise it simply carries on.
  if (!QProcess::startDetached(UpdaterPath(), UpdaterArguments())) return;
  EndProgram(0);
}

}  // namespace HP
