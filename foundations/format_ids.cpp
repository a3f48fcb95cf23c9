/*
 * Translates stored-document identifiers to file extensions and back, trying fixed tables first
 * and the user's formats file after them. Both directions end in LookupUserFormatIn, whose two
 * arguments are input and output at once: a non-empty extension selects the search by extension,
 * an empty one the search by letter. Callers therefore clear the argument they do not search by.
 * The lookup and the filter share splitLine but add different checks, so a format can be listed in
 * the filter and still not be found. The file is read anew on each call.
 */
#include "foundations/format_ids.h"

#include <QFile>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/text_bytes.h"

namespace User {
namespace {

// Raw parts of one line: "q;.ABC;Text;" gives "Q", ".abc" and true. The letter may have several
// characters and the extension may keep its dot and blanks, so users of the struct check them.
struct Fields {
  QString letter;     // before the first ";", upper-cased
  QString extension;  // between the first and the second ";", lower-cased
  bool hasThird = false;
};

// Splits a line at its first three ";"; false unless the first two are there
// with something before the first.
bool splitLine(const QString& line, Fields& fields) {
  const qsizetype p1 = line.indexOf(';');
  if (p1 <= 0) return false;
  const qsizetype p2 = line.indexOf(';', p1 + 1);
  if (p2 < 0) return false;
  fields.letter = line.left(p1).toUpper();
  fields.extension = line.mid(p1 + 1, p2 - p1 - 1).toLower();
  fields.hasThird = line.indexOf(';', p2 + 1) >= 0;
  return true;
}

bool isLatinLetter(const QString& letter) {
  return letter.size() == 1 && letter[0] >= QLatin1Char('A') && letter[0] <= QLatin1Char('Z');
}

}  // namespace

QString UserFormatsFile() { return FileOperations::GetAppPath() + QStringLiteral("/Sortavo.efd"); }

bool FormatIdToExtension(const QString& identifier, QString& extension) {
  static const struct {
    const char* id;
    const char* extension;
  } builtIn[] = {{"FFSTR_PDF", ".pdf"}, {"FFSTR_DOC", ".doc"}, {"FFSTR_RTF", ".rtf"},
                 {"FFSTR_TXT", ".txt"}, {"FFSTR_HTM", ".html"}};
  for (const auto& entry : builtIn) {
    if (identifier == QLatin1String(entry.id)) {
      extension = QString::fromLatin1(entry.extension);
      return true;
    }
  }
  if (identifier.startsWith(QLatin1String("MP"))) {
    extension = QStringLiteral(".tif");
    return true;
  }
  if (identifier.startsWith(QLatin1String("FFSTR_UDF"))) {
    // Skips the nine characters of "FFSTR_UDF". "FFSTR_UDFQ" leaves "Q"; a bare "FFSTR_UDF" or
    // "FFSTR_UDFQR" leaves no or two characters, which the lookup refuses.
    QString letter = identifier.mid(9);
    // A leftover extension would turn the lookup into a search by extension. After a failure the
    // caller's extension therefore stays empty.
    extension.clear();
    if (LookupUserFormat(extension, letter)) {
      if (!extension.startsWith('.')) extension.prepend('.');
      WriteLog(QStringLiteral("User defined document format identifier ") + identifier, true, LOG_INFO);
      return true;
    }
    WriteLog(QStringLiteral("Unkown document format identifier: ") + identifier, true, LOG_ERROR);
    return false;
  }
  // An unknown identifier also ends here, so true does not mean that the extension was set.
  return true;
}

QString ExtensionToFormatId(const QString& extension, QString& letter) {
  // Besides resetting the result, this makes an empty extension fail: the lookup then sees no
  // letter either.
  letter.clear();
  const QString lower = extension.toLower();
  static const struct {
    const char* extension;
    const char* id;
  } builtIn[] = {{".pdf", "FFSTR_PDF"},  {".doc", "FFSTR_DOC"}, {".txt", "FFSTR_TXT"},
                 {".rtf", "FFSTR_RTF"},  {".html", "FFSTR_HTM"}, {".htm", "FFSTR_HTM"}};
  for (const auto& entry : builtIn) {
    if (lower == QLatin1String(entry.extension)) return QString::fromLatin1(entry.id);
  }
  // The lookup lowers its argument and strips the dot, so it works on a copy.
  QString copy = extension;
  if (LookupUserFormat(copy, letter)) return QStringLiteral("FFSTR_UDF");
  return QString();
}

bool LookupUserFormat(QString& extension, QString& letter) {
  return LookupUserFormatIn(UserFormatsFile(), extension, letter);
}

bool LookupUserFormatIn(const QString& file, QString& extension, QString& letter) {
  extension = extension.toLower().trimmed();
  // Fixed before the dot goes, so "." stays a search by extension, for an empty text, and does not
  // become a search by letter.
  const bool byExtension = !extension.isEmpty();
  if (!byExtension) {
    if (letter.size() != 1) return false;
    letter = letter.toUpper();
  } else if (extension.startsWith('.')) {
    extension.remove(0, 1);
  }
  if (!FileOperations::FileExists(file)) return false;

  bool matched = false;
  QString matchedLetter;
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    QByteArray bytes;
    bool failed = false;
    while (!matched && TextBytes::ReadLine(in, bytes, failed)) {
      Fields fields;
      if (!splitLine(TextBytes::DecodeUtf8OrLatin1(bytes), fields) || !fields.hasThird) continue;
      if (fields.letter.size() != 1) continue;
      QString e = fields.extension;
      if (e.startsWith('.')) e.remove(0, 1);
      if (byExtension) {
        // The empty check stops a search for "." from matching a line without an extension. A
        // letter outside A-Z is passed over here, though the branch below still finds it by
        // letter.
        if (!e.isEmpty() && e == extension && isLatinLetter(fields.letter)) {
          letter = fields.letter;
          matched = true;
        }
      } else if (fields.letter == letter) {
        extension = e;
        matched = true;
      }
      if (matched) matchedLetter = fields.letter;
    }
  }
  if (matched) {
    WriteLog(QStringLiteral("User defined extention '") + extension +
                 QStringLiteral("' has been found at index '") + matchedLetter + '\'',
             true, LOG_INFO);
    return true;
  }
  // A file that exists but cannot be opened also ends here and is logged as not found.
  WriteLog(QStringLiteral("User defined extention '") + extension +
               QStringLiteral("' has not been found at (requested) index '") +
               (byExtension ? QString() : letter) + '\'',
           true, LOG_ERROR);
  return false;
}

QString GetUserFormatFilterIn(const QString& file) {
  if (!FileOperations::FileExists(file)) return QString();
  QString result;
  int count = 0;
  QFile in(file);
  if (in.open(QIODevice::ReadOnly)) {
    QByteArray bytes;
    bool failed = false;
    while (TextBytes::ReadLine(in, bytes, failed)) {
      Fields fields;
      if (!splitLine(TextBytes::DecodeUtf8OrLatin1(bytes), fields)) continue;
      // Trimmed here but not in the lookup: " sp " is listed as "*.sp;", yet a search for "sp"
      // misses it. The third ";" is not required either.
      const QString e = fields.extension.trimmed();
      const QString pattern = e.startsWith('.') ? '*' + e : QStringLiteral("*.") + e;
      if (isLatinLetter(fields.letter)) {
        result += pattern + ';';
        ++count;
      }
    }
  }
  WriteLog(QStringLiteral("User defined extentions in filter: ") + QString::number(count), true,
           LOG_INFO);
  return result;
}

}  // namespace User
