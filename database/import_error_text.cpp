#include "database/import_error_text.h"

#include "foundations/lanuage.h"
#include "foundations/resource_texts.h"
#include "platform/imaging/imaging_errors.h"

namespace database {

namespace {

QString text348() {
  return Lanuage::GetText(348, QStringLiteral("Error importing file '%s':%n%nunsupported file format."));
}

bool unreadable(int rc) {
  return rc == imaging::kImgErrFileFormat || rc == imaging::kImgErrNotSupported ||
         rc == imaging::kImgErrFileNotFound;
}

}  // namespace

QString ImportErrorText(const QString& fileName, int rc) {
  const QString text = text348();
  if (unreadable(rc)) return Lanuage::FormatText(text, {fileName});
  // The opening up to the blank line names the file; the control's text
  // replaces the reason. It is added after formatting, so that nothing in
  // it is taken for a placeholder.
  const qsizetype blank = text.lastIndexOf(QStringLiteral("%n%n"));
  const QString opening = blank >= 0 ? text.left(blank + 4) : text + QStringLiteral("%n%n");
  return Lanuage::FormatText(opening, {fileName}) + User::ResString(rc);
}

QString ImportErrorReason(int rc) {
  if (!unreadable(rc)) return User::ResString(rc);
  const QString text = text348();
  const qsizetype blank = text.lastIndexOf(QStringLiteral("%n%n"));
  return blank >= 0 ? Lanuage::FormatText(text.mid(blank + 4), {}) : Lanuage::FormatText(text, {QString()});
}

}  // namespace database
