/*
 * Keeps the captions of the search description fields in a scrambled file beside the open
 * database. Saving joins the captions with CR LF, scrambles them into one line of hex digits and
 * then tells each registered host to refresh. Reading reverses this and falls back to default
 * texts when there is no database or file, or the content is empty or unusable. Both directions
 * must use the same key and the same caption order.
 */
#include "foundations/field_labels.h"

#include <QFile>
#include <QFontMetrics>
#include <QList>
#include <QSaveFile>
#include <QWidget>
#include <algorithm>
#include <limits>

#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/sys_operations.h"
#include "foundations/text_bytes.h"
#include "foundations/user_utilities.h"

namespace User {
namespace {

// Separates the captions inside the scrambled text and also ends the line in the file. A caption
// must not contain it, since the reader splits there.
const QString kCrLf = QStringLiteral("\r\n");

// Error numbers shown with the reading and saving warnings.
constexpr int kErrFileAccess = 75;   // the file could not be read or written
constexpr int kErrBadContent = 9;    // the captions do not fit the layout

// The list is created on first use, so a host can register at any time. It holds plain pointers
// and owns none of them: a host must be removed before it is destroyed.
QList<CaptionHost*>& hosts() {
  static QList<CaptionHost*> list;
  return list;
}

// Gives -1 for a character that is not a hex digit, which readHex takes as its stop.
int hexValue(QChar c) {
  if (c >= '0' && c <= '9') return c.unicode() - '0';
  if (c >= 'A' && c <= 'F') return c.unicode() - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c.unicode() - 'a' + 10;
  return -1;
}

// A pair (or a last single character) read as a hex number; reading stops at
// the first character that is not a hex digit.
int readHex(const QString& text, qsizetype at, qsizetype count) {
  int value = 0;
  // The second bound covers text of odd length, whose last pair has one character. "7E" gives 126,
  // "7" gives 7, and a pair that starts with a non-digit gives 0.
  for (qsizetype i = at; i < at + count && i < text.size(); ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return value;
}

void setDefaults(QString& name, std::array<QString, 6>& words, QString& postalCode,
                 QString& notes) {
  name = Lanuage::GetText(106, QStringLiteral("Name:"));
  for (int i = 0; i < 6; ++i) {
    words[i] = Lanuage::GetText(107 + i, QStringLiteral("Word %1:").arg(i));
  }
  postalCode = Lanuage::GetText(115, QStringLiteral("Zip code:"));
  notes = Lanuage::GetText(116, QStringLiteral("Notes:"));
}

enum class ReadResult { Read, Empty, Failed };

// Reads the captions of `file`; `errorNumber` tells a failure's kind.
ReadResult readLabels(const QString& file, QString& name, std::array<QString, 6>& words,
                      QString& postalCode, QString& notes, int& errorNumber) {
  SysOperations::SetReadOnly(file, false);
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    errorNumber = kErrFileAccess;
    return ReadResult::Failed;
  }
  QByteArray bytes;
  bool failed = false;
  // One line is enough: the CR LF between captions are themselves scrambled into hex digits, so
  // the first real line end comes after the last caption.
  TextBytes::ReadLine(in, bytes, failed);
  if (failed) {
    errorNumber = kErrFileAccess;
    return ReadResult::Failed;
  }
  in.close();
  QString line = TextBytes::DecodeUtf8OrLatin1(bytes);
  // Anything from a comma on is ignored. ScrambleText writes hex digits only, so its own output is
  // never cut here.
  const qsizetype comma = line.indexOf(',');
  if (comma >= 0) line.truncate(comma);
  const QString plain = UnscrambleText(line.trimmed(), kLabelsKey);
  if (plain.isEmpty()) return ReadResult::Empty;

  const QStringList entries = plain.split(kCrLf);
  // Eight saved captions give k = 7: the name is entry 0, the five words are entries 1 to 5, the
  // postal code is entry 6 and the notes are entry 7. The last two are counted from the end.
  const qsizetype k = entries.size() - 1;  // the number of CR LF
  if (k == 0 || k > 11) {
    errorNumber = kErrBadContent;
    return ReadResult::Failed;
  }
  name = entries[0];
  for (int i = 0; i < 5; ++i) words[i] = i + 1 <= k ? entries[i + 1] : QString();
  postalCode = entries[k - 1];
  notes = entries[k];
  return ReadResult::Read;
}

}  // namespace

// Joins the decimal character codes of the key, so "AB" becomes "6566". An empty key gives no
// digits, and both callers return early on that, because the modulo by the digit count would
// divide by zero.
QString KeyDigits(const QString& key) {
  QString digits;
  for (const QChar c : key) digits += QString::number(c.unicode());
  return digits;
}

// XORs each UTF-8 byte with the character code of the next key digit, starting over when the
// digits run out. With key "A" the digits are "65", so "Hi" becomes 48 xor 36 = 7E and 69 xor 35 =
// 5C in hex, written "7E5C".
QString ScrambleText(const QString& text, const QString& key) {
  const QString digits = KeyDigits(key);
  if (digits.isEmpty()) return QString();
  const QByteArray bytes = text.toUtf8();
  QString out;
  out.reserve(bytes.size() * 2);
  qsizetype k = 0;
  for (const char byte : bytes) {
    const int c = digits[k].unicode();
    k = (k + 1) % digits.size();
    const int v = static_cast<unsigned char>(byte) ^ c;
    // The zero padding matters: UnscrambleText steps two characters at a time, and one short
    // number would shift all that follow.
    out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

// The same XOR undoes itself, provided the key position advances once per byte as in ScrambleText.
// The bytes are decoded only when all are collected, since a UTF-8 character may span several.
QString UnscrambleText(const QString& scrambled, const QString& key) {
  const QString digits = KeyDigits(key);
  if (digits.isEmpty()) return QString();
  QByteArray bytes;
  bytes.reserve(scrambled.size() / 2 + 1);
  qsizetype k = 0;
  for (qsizetype at = 0; at < scrambled.size(); at += 2) {
    const int c = digits[k].unicode();
    k = (k + 1) % digits.size();
    const int v = readHex(scrambled, at, 2);
    bytes.append(static_cast<char>((v ^ c) & 0xFF));
  }
  return TextBytes::DecodeUtf8OrLatin1(bytes);
}

QString SearchDescriptionsFile(const QString& databasePath) {
  const QString extension = FileOperations::GetExtension(databasePath);
  return databasePath.left(databasePath.size() - extension.size()) + QStringLiteral(".ifw");
}

std::int16_t GetSearchDescriptionLabels(const QWidget* form, QString& name,
                                        std::array<QString, 6>& words, QString& postalCode,
                                        QString& notes, bool defaults) {
  // Cleared only after a complete read, so each other path ends in the default captions.
  bool useDefaults = true;
  if (!defaults && !g_sOpenDatabase.isEmpty()) {
    const QString file = SearchDescriptionsFile(g_sOpenDatabase);
    if (FileOperations::FileExists(file)) {
      // Read into copies, so a failure part-way leaves nothing half set.
      QString n = name, p = postalCode, t = notes;
      std::array<QString, 6> w = words;
      int errorNumber = 0;
      switch (readLabels(file, n, w, p, t, errorNumber)) {
        case ReadResult::Read:
          name = n;
          words = w;
          postalCode = p;
          notes = t;
          useDefaults = false;
          break;
        // Empty content is only logged, while a failure also shows the user a warning.
        case ReadResult::Empty:
          WriteLog(QStringLiteral("Reading custom data failed: reset defaults"), true, LOG_INFO);
          break;
        case ReadResult::Failed:
          WriteLog(QStringLiteral("Error reading ") + file, true, LOG_ERROR);
          ShowWarning(Lanuage::FormatText(Lanuage::GetText(806, QStringLiteral(
                                                                    "An error occured while reading '%s'.")),
                                          {file}) +
                          '.',
                      QString(), errorNumber);
          break;
      }
    }
  }
  if (useDefaults) setDefaults(name, words, postalCode, notes);

  // Checked after the captions are set, so a caller without a form still receives them; only the
  // width is then a fixed value.
  if (form == nullptr) {
    WriteLog(QStringLiteral("Could not determine text width for search description labels"), true,
             LOG_ERROR);
    return 104;
  }
  const QFontMetrics metrics(form->font());
  int widest = metrics.horizontalAdvance(name);
  for (const QString& word : words) widest = MaxValue(widest, metrics.horizontalAdvance(word));
  widest = MaxValue(widest, metrics.horizontalAdvance(postalCode));
  widest = MaxValue(widest, metrics.horizontalAdvance(notes));
  widest = std::min<int>(widest, std::numeric_limits<std::int16_t>::max());
  return static_cast<std::int16_t>(MinValue(widest, 80) + 24);
}

bool SaveSearchDescriptions(const std::array<QString, 8>& captions) {
  bool saved = false;
  if (!g_sOpenDatabase.isEmpty()) {
    const QString file = SearchDescriptionsFile(g_sOpenDatabase);
    if (FileOperations::FileExists(file)) {
      SysOperations::SetReadOnly(file, false);
      WriteLog(QStringLiteral("Edit [") + file + ']', true, LOG_INFO);
    } else {
      WriteLog(QStringLiteral("Create [") + file + ']', true, LOG_INFO);
    }
    QStringList plain;
    for (const QString& caption : captions) plain.append(caption);
    // Hex digits and CR LF are all ASCII, so the conversion to Latin-1 loses nothing.
    const QByteArray content = (ScrambleText(plain.join(kCrLf), kLabelsKey) + kCrLf).toLatin1();
    // Written beside and renamed over the old file, which stays whole when
    // anything fails.
    QSaveFile out(file);
    // The commit is reached only after a full write; without it QSaveFile discards its temporary
    // file.
    saved = out.open(QIODevice::WriteOnly) && out.write(content) == content.size() && out.commit();
  }
  // Having no open database also ends here, with the same warning as a failed write.
  if (!saved) {
    ShowWarning(Lanuage::GetText(554, QStringLiteral("Error saving search descriptions.")), QString(),
                kErrFileAccess);
    return false;
  }
  // A copy: a host may go away or register another while it refreshes.
  const QList<CaptionHost*> current = hosts();
  for (CaptionHost* host : current) {
    // The pointer is looked up before it is used, as an earlier host's refresh may have removed
    // this one; hosts added meanwhile are not in the copy.
    if (!hosts().contains(host)) continue;
    bool defaults = false;
    host->SetSearchDescription(defaults);
  }
  return true;
}

void AddCaptionHost(CaptionHost* host) {
  // Null and repeated registrations are ignored, so each host is refreshed once per save.
  if (host != nullptr && !hosts().contains(host)) hosts().append(host);
}

void RemoveCaptionHost(CaptionHost* host) { hosts().removeAll(host); }

}  // namespace User
