/*
 * Reads region templates and copies the chosen parts of a page onto a white image for recognition.
 * ApplyTemplateFile drives the path: readTemplateText checks and unmasks the file, templateRegions
 * turns its text into regions, and regionRect scales each one to pixels before it is copied. The
 * file and its text are judged before the target image is touched. encodeTemplateFile goes the
 * other way and must keep to the same layout, tags and mask. No state is kept between calls; the
 * caller holds the flag that limits the warning box.
 */
#include "capture/ocr_template_file.h"

#include <QFile>
#include <QFileInfo>
#include <map>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"

namespace capture {

namespace {

constexpr int kTypeMismatch = 13;

// Bytes past the end count as zero, so a lone 01 gives 0x01000000. The caller has to check
// separately whether the header was complete.
std::uint32_t bigEndian32(const QByteArray& bytes, int at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int index = at + i;
    v = (v << 8) | (index < bytes.size() ? static_cast<std::uint8_t>(bytes[index]) : 0u);
  }
  return v;
}

void putBigEndian32(QByteArray& bytes, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(char((v >> shift) & 0xFF));
}

// A whole number with blanks around it; nullopt for anything else.
std::optional<std::int32_t> wholeNumber(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

// The number follows the text in brackets, as in "OCR: Type mismatch (13)".
void logError(const QString& description, int number) {
  User::WriteLog(QStringLiteral("OCR: ") + description + QStringLiteral(" (") +
                     QString::number(number) + QLatin1Char(')'),
                 true, LOG_ERROR);
}

}  // namespace

TemplateHeader ParseTemplateHeader(const QByteArray& header) {
  return {bigEndian32(header, 0), bigEndian32(header, 4)};
}

TemplateText readTemplateText(const QString& path) {
  TemplateText result;
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return result;
  // From here on the file exists, so each early return reports Damaged until the last step sets
  // Ok.
  result.result = TemplateText::Result::Damaged;
  const TemplateHeader header = ParseTemplateHeader(file.read(8));
  // The position shows a short header, which the parser would hide by filling in zeros. TextEnd is
  // compared with 10 before 9 is subtracted, because the unsigned difference would otherwise wrap
  // to a huge number.
  if (file.pos() < 8 || header.textEnd < 10 || header.textEnd - 9 > kOslMaxText) return result;
  // The text's last byte sits at position TextEnd - 1, counted from 1.
  const qint64 length = qint64(header.textEnd) - 9;
  // The 8 header bytes take positions 1 to 8, so a text of 15 bytes has TextEnd 24 and needs a
  // file of at least 23 bytes. A longer file passes, as its tail is ignored.
  if (file.size() < 8 + length) return result;
  QByteArray text = file.read(length);
  // A read can still deliver less than the size promised.
  if (text.size() != length) return result;
  for (char& byte : text) byte = char(static_cast<std::uint8_t>(byte) ^ kOslTextMask);
  result.text = QString::fromLatin1(text);
  result.result = TemplateText::Result::Ok;
  return result;
}

namespace {

// The values after region n's tag, which ends just before `start`.
RegionParse parseRegionValues(const QString& text, qsizetype start, TemplateRegion& region) {
  region = {};
  const qsizetype end = text.indexOf(QLatin1String("\r\n"), start);
  if (end < 0) return RegionParse::NotFound;
  const QString value = text.mid(start, end - start);
  // Each separator is searched for after the one before it, so their order matters. In
  // "100-200,3000x1500" they are found at 3, 7 and 12; "1,2-3x4" fails because no comma follows
  // the dash.
  const qsizetype dash = value.indexOf(QLatin1Char('-'));
  if (dash < 0) return RegionParse::NotFound;
  const qsizetype comma = value.indexOf(QLatin1Char(','), dash + 1);
  if (comma < 0) return RegionParse::NotFound;
  const qsizetype x = value.indexOf(QLatin1Char('x'), comma + 1);
  if (x < 0) return RegionParse::NotFound;
  const auto left = wholeNumber(value.left(dash));
  const auto top = wholeNumber(value.mid(dash + 1, comma - dash - 1));
  const auto width = wholeNumber(value.mid(comma + 1, x - comma - 1));
  const auto height = wholeNumber(value.mid(x + 1));
  // The numbers are judged after the separators, so a line lacking a separator is NotFound even if
  // its values are not numbers either.
  if (!left || !top || !width || !height) return RegionParse::NotANumber;
  region = {*left, *top, *width, *height};
  return RegionParse::Found;
}

}  // namespace

RegionParse ParseTemplateRegion(const QString& text, int n, TemplateRegion& region) {
  region = {};
  // The closing bracket belongs to the tag, so a search for region 1 does not stop at "[ANN10]".
  const QString tag = QStringLiteral("[ANN") + QString::number(n) + QLatin1Char(']');
  const qsizetype tagAt = text.indexOf(tag);
  if (tagAt < 0) return RegionParse::NotFound;
  return parseRegionValues(text, tagAt + tag.size(), region);
}

std::optional<std::vector<TemplateRegion>> templateRegions(const QString& text) {
  // Where each region's first tag ends, found in one pass, so a long hostile
  // text costs one reading rather than one per region. A tag is "[ANN", a
  // number without leading zeros and "]", as ParseTemplateRegion looks for.
  std::map<int, qsizetype> tagEnds;
  const QLatin1String open("[ANN");
  for (qsizetype at = text.indexOf(open); at >= 0; at = text.indexOf(open, at + 1)) {
    qsizetype digitsEnd = at + open.size();
    while (digitsEnd < text.size() && text[digitsEnd] >= u'0' && text[digitsEnd] <= u'9') {
      ++digitsEnd;
    }
    const qsizetype digits = digitsEnd - at - open.size();
    // Nine digits at most keep the number within an int. The test for no digits comes first, so
    // the leading-zero test looks at a real digit.
    if (digits == 0 || digits > 9 || digitsEnd >= text.size() || text[digitsEnd] != u']' ||
        text[at + open.size()] == u'0') {
      continue;
    }
    const int n = text.mid(at + open.size(), digits).toInt();
    // Keeps the first tag of a number when it occurs twice, which is also the one
    // ParseTemplateRegion would find.
    tagEnds.try_emplace(n, digitsEnd + 1);
  }
  std::vector<TemplateRegion> regions;
  // Regions come out in number order, wherever their tags stand in the text. The first gap ends
  // the list: with tags 1 and 3, only region 1 is returned.
  for (int n = 1;; ++n) {
    const auto found = tagEnds.find(n);
    if (found == tagEnds.end()) break;
    TemplateRegion region;
    const RegionParse parsed = parseRegionValues(text, found->second, region);
    // A value that is not a number rejects the whole text, while a line without its separators or
    // line end merely ends the list, keeping the regions before it.
    if (parsed == RegionParse::NotANumber) return std::nullopt;
    if (parsed == RegionParse::NotFound) break;
    regions.push_back(region);
  }
  return regions;
}

QByteArray encodeTemplateFile(const std::vector<TemplateRegion>& regions, std::uint32_t second) {
  QByteArray text;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const TemplateRegion& r = regions[i];
    text += "[ANN" + QByteArray::number(qulonglong(i + 1)) + ']' + QByteArray::number(r.left) +
            '-' + QByteArray::number(r.top) + ',' + QByteArray::number(r.width) + 'x' +
            QByteArray::number(r.height) + "\r\n";
  }
  // Exclusive or with the same mask undoes itself, so this is the same step the reader takes.
  for (char& byte : text) byte = char(static_cast<std::uint8_t>(byte) ^ kOslTextMask);
  QByteArray file;
  // The inverse of the reader's length, TextEnd - 9; both must change together.
  putBigEndian32(file, std::uint32_t(text.size() + 9));
  putBigEndian32(file, second);
  return file + text;
}

// For example, left 100 on an image 2000 pixels wide gives 100 / 10000 * 2000 = 20. The result may
// reach past the image; ApplyTemplateFile does the clipping.
QRectF regionRect(const TemplateRegion& region, int imageWidth, int imageHeight) {
  const float w = float(imageWidth);
  const float h = float(imageHeight);
  return QRectF(float(region.left) / 10000.0f * w, float(region.top) / 10000.0f * h,
                float(region.width) / 10000.0f * w, float(region.height) / 10000.0f * h);
}

QString templatesFolder() { return FileOperations::GetAppPath() + QStringLiteral("/Templates"); }

bool ApplyTemplateFile(const QString& name, imaging::ImageHolder& ocr,
                       const imaging::ImageHolder& page, bool& showTemplateError,
                       const std::function<void()>& showErrorBox) {
  const QString path = templatesFolder() + QLatin1Char('/') + name + QStringLiteral(".osl");
  User::WriteLog(QStringLiteral("OCR: Apply template [") + path + QLatin1Char(']'), true, LOG_INFO);
  // A name is a file name of the folder, never a way out of it.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")) {
    return false;
  }
  const TemplateText text = readTemplateText(path);
  if (text.result == TemplateText::Result::Missing) return false;
  if (text.result == TemplateText::Result::Damaged) {
    if (showTemplateError && showErrorBox) showErrorBox();
    // Cleared even when no box function was given, so later damaged templates in the same run stay
    // silent.
    showTemplateError = false;
    return false;
  }
  const auto regions = templateRegions(text.text);
  if (!regions) {
    logError(QStringLiteral("Type mismatch"), kTypeMismatch);
    return false;
  }
  // Without this a template naming no region would yield an empty white page and count as applied.
  if (regions->empty()) return false;

  try {
    const int width = page.ImgWidth();
    const int height = page.ImgHeight();
    const QRectF bounds(0, 0, width, height);
    // The new image has the page's size, so the same coordinates serve for source and destination.
    // It is filled with white before copying, as what lies outside the regions keeps that fill.
    int rc = ocr.ImgCreate(width, height, page.ImgBits());
    if (rc == 0) rc = ocr.ImgFill(qRgb(255, 255, 255));
    if (rc != 0) throw imaging::ImagingError(rc);
    ocr.ImgCombinePrepare();
    for (const TemplateRegion& region : *regions) {
      // On a page 850 wide, left 9000 and width 5000 give 765 and 425; the cut at the right edge
      // leaves a width of 85.
      const QRectF rect = regionRect(region, width, height) & bounds;
      // Skipping a region is no failure: if each one is skipped, the result is a white page and
      // true.
      if (rect.width() < 0.5 || rect.height() < 0.5) continue;  // off the page
      ocr.setImgCombineSrcTop(rect.top());
      ocr.setImgCombineSrcLeft(rect.left());
      ocr.setImgCombineSrcWidth(rect.width());
      ocr.setImgCombineSrcHeight(rect.height());
      ocr.setImgCombineDestTop(rect.top());
      ocr.setImgCombineDestLeft(rect.left());
      ocr.setImgCombineDestWidth(rect.width());
      ocr.setImgCombineDestHeight(rect.height());
      rc = ocr.ImgCombine(imaging::kCombineCopy, page.ImgHandle());
      if (rc != 0) throw imaging::ImagingError(rc);
    }
  } catch (const imaging::ImagingError& e) {
    // An error may come after some regions were copied, so the target can hold a partly built page
    // here.
    logError(QString::fromUtf8(e.what()), e.number());
    return false;
  }
  return true;
}

}  // namespace capture
