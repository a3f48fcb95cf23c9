/*
 * Builds the list of paper sizes from two fixed entries and a text file. loadPaperFormatFile reads
 * a bounded amount and hands it to parsePaperFormats, which appends to the caller's list, so
 * earlier entries stay in front. Malformed lines are skipped silently and impossible sizes with a
 * log line, and neither stops the lines after them.
 */
#include "capture/paper_format.h"

#include <QFile>
#include <cmath>
#include <optional>

#include "foundations/log_writer.h"

namespace capture {
namespace {

constexpr qint64 kMaxFileBytes = 1 << 20;
constexpr size_t kMaxEntries = 1000;

// Strips only the space character, unlike QString::trimmed(), so a tab stays in a name.
QString trimBlanks(QString s) {
  qsizetype start = 0, end = s.size();
  while (start < end && s[start] == ' ') ++start;
  while (end > start && s[end - 1] == ' ') --end;
  return s.mid(start, end - start);
}

// A number in a field: nullopt when the text is not numeric.
std::optional<double> numeric(const QString& field) {
  bool ok = false;
  const double v = field.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Whole numbers by rounding half to even, as the 16-bit conversion does.
bool validSize(double v) {
  // The limits apply to the rounded value: 0.5 becomes 0 and is refused, 32767.4 becomes 32767 and
  // passes.
  const double whole = std::nearbyint(v);
  // Sizes of 0 or below are no paper: refused like those out of range.
  return whole >= 1 && whole <= 32767;
}

}  // namespace

std::vector<PaperFormatEntry> builtInPaperFormats(const QString& a4Name, const QString& a5Name) {
  return {{a4Name, 2080, 2965}, {a5Name, 2080, 1480}};
}

void parsePaperFormats(const QByteArray& text, std::vector<PaperFormatEntry>& formats) {
  // Counts this call's entries only; formats already in the list do not use up the limit.
  size_t added = 0;
  for (QByteArray raw : text.split('\n')) {
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = trimBlanks(QString::fromUtf8(raw));
    if (line.size() <= 5 || line.startsWith('#')) continue;
    const qsizetype first = line.indexOf(',');
    const qsizetype second = first < 0 ? -1 : line.indexOf(',', first + 1);
    if (second < 0) continue;
    const QString name = trimBlanks(line.left(first));
    const auto width = numeric(trimBlanks(line.mid(first + 1, second - first - 1)));
    const auto height = numeric(trimBlanks(line.mid(second + 1)));
    if (!width || !height) continue;
    if (!validSize(*width) || !validSize(*height)) {
      User::WriteLog("Custom paper format '" + name + "': invalid " +
                         (validSize(*width) ? "height" : "width") + " specified",
                     true, LOG_ERROR);
      continue;
    }
    // Tested after validation, so exactly 1000 valid entries followed by comments give no message.
    if (added == kMaxEntries) {
      User::WriteLog("Custom paper format: too many entries, the rest is ignored", true, LOG_ERROR);
      return;
    }
    formats.push_back({name, int(std::nearbyint(*width)), int(std::nearbyint(*height))});
    ++added;
  }
}

void loadPaperFormatFile(const QString& path, std::vector<PaperFormatEntry>& formats) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  // The extra byte tells a file that is too long from one that just fits.
  QByteArray text = file.read(kMaxFileBytes + 1);
  if (text.size() > kMaxFileBytes) {
    User::WriteLog("Custom paper format: the file is too large, only its start is read", true,
                   LOG_ERROR);
    // Cuts after the last line end, so a number broken off at the limit is not taken for a size.
    // Without any line end, -1 + 1 leaves nothing.
    text.truncate(text.lastIndexOf('\n', kMaxFileBytes) + 1);
  }
  parsePaperFormats(text, formats);
}

}  // namespace capture
