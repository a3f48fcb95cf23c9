/*
 * Places a template database at its default path below a program folder unless that name is
 * occupied. It checks the name, makes the folder, then writes the file; error is filled only when
 * the result is Failed.
 */
#include "database/default_archive.h"

#include <QDir>
#include <QFileInfo>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"

namespace archive {

InstallResult installDefaultArchive(const QString& programFolder, QString* error) {
  const QString path = QDir(programFolder).filePath(QString::fromLatin1(kDefaultDatabase));
  // exists() follows links; a dangling link still occupies the name.
  const QFileInfo info(path);
  if (info.exists() || info.isSymLink()) return InstallResult::AlreadyThere;
  if (!QDir().mkpath(info.absolutePath())) {
    if (error) *error = QStringLiteral("Cannot create the folder ") + info.absolutePath();
    return InstallResult::Failed;
  }
  try {
    writeTemplate(Template::Folders, path);
  } catch (const TemplateWriteError& e) {
    // The name can become occupied after the check above; this number is therefore reported as
    // AlreadyThere, with error left unset.
    if (e.number() == 58) return InstallResult::AlreadyThere;
    if (error) *error = e.description();
    return InstallResult::Failed;
  }
  return InstallResult::Written;
}

}  // namespace archive
