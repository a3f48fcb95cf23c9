#include "capture/import_left_out.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "database/c_blob.h"
#include "foundations/database_in_use.h"
#include "foundations/file_operations.h"
#include "foundations/format_ids.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/program_globals.h"

namespace capture {
namespace {

// Characters that would reorder the message or break its line: controls,
// line and paragraph separators, and the bidirectional embeddings,
// overrides, isolates and marks (a name with an override reads backwards,
// and so does the reason after it).
bool garbles(QChar c) {
  switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return true;
    default:
      break;
  }
  switch (c.direction()) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return true;
    default:
      break;
  }
  // The marks: left-to-right, right-to-left and the Arabic letter mark.
  return c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
}

// A name as one short line in its own order: such characters are shown as
// "?", and a long name is cut in its middle so that its start and extension
// show.
QString shownName(const QString& path) {
  QString name = FileOperations::GetFileName(path);
  for (QChar& c : name) {
    if (garbles(c)) c = QLatin1Char('?');
  }
  if (name.size() <= LeftOutFiles::kNameLength) return name;
  qsizetype head = LeftOutFiles::kNameLength / 2 - 1;
  qsizetype tail = LeftOutFiles::kNameLength / 2;
  // Never half a character.
  if (name[head - 1].isHighSurrogate()) --head;
  if (name[name.size() - tail].isLowSurrogate()) --tail;
  return name.left(head) + QChar(0x2026) + name.right(tail);
}

QString line(const QString& name, LeftOutReason reason) {
  QString text;
  switch (reason) {
    case LeftOutReason::Empty:
      text = Lanuage::GetText(350, QStringLiteral("'%s' is empty."));
      break;
    case LeftOutReason::TooLarge:
      text = Lanuage::GetText(351, QStringLiteral("'%s' is too large to store."));
      break;
    case LeftOutReason::DiskFull:
      text = Lanuage::GetText(354, QStringLiteral("'%s' could not be stored: the disk is full."));
      break;
    case LeftOutReason::NotStored:
    case LeftOutReason::Held:
      text = Lanuage::GetText(352, QStringLiteral("'%s' could not be stored."));
      break;
  }
  return Lanuage::FormatText(text, {name});
}

}  // namespace

LeftOutReason LeftOutReasonOf(const QString& path) {
  const QFileInfo info(path);
  if (info.size() == 0) return LeftOutReason::Empty;
  QString letter;
  const bool storedFile =
      !User::ExtensionToFormatId(FileOperations::GetExtension(path), letter).isEmpty();
  if (storedFile && info.size() > database::kBlobLimit) return LeftOutReason::TooLarge;
  return LeftOutReason::NotStored;
}

void LeftOutFiles::Add(const QString& path, LeftOutReason reason) {
  files_.push_back({shownName(path), reason});
}

QString LeftOutFiles::Message() const {
  QStringList lines;
  for (std::size_t i = 0; i < files_.size() && i < std::size_t(kNamed); ++i)
    lines << line(files_[i].name, files_[i].reason);
  if (files_.size() > std::size_t(kNamed)) {
    lines << Lanuage::FormatText(Lanuage::GetText(353, QStringLiteral("...and %i more.")),
                                 {qlonglong(files_.size() - kNamed)});
  }
  return Lanuage::FormatText(
      Lanuage::GetText(349, QStringLiteral("These files were not imported:%n%n%s")),
      {lines.join(QStringLiteral("\r\n"))});
}

void LeftOutFiles::Tell() const {
  if (files_.empty()) return;
  const bool held = std::any_of(files_.begin(), files_.end(),
                                [](const Entry& e) { return e.reason == LeftOutReason::Held; });
  if (g_bEcfMode) {
    User::WriteLog(held ? Message() + QLatin1Char(' ') + User::DatabaseInUseText() : Message(),
                   true, LOG_ERROR);
  } else if (held) {
    User::ShowDatabaseInUse(Message());
  } else {
    User::ShowWarning(Message());
  }
}

}  // namespace capture
