#pragma once
// Region templates: ".osl" files in the program folder's "Templates" folder
// that name the parts of a page to recognise. A file is an 8-byte header
// (TextEnd and a second number, each 32 bits, most significant byte first),
// then the region text, every byte combined by exclusive or with
// kOslTextMask, up to and including the byte at position TextEnd - 1
// (counted from 1); whatever follows is ignored. The region text holds one
// line per region, "[ANN" n "]" left "-" top "," width "x" height CR LF, in
// 1/10000 of the page.

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace imaging {
class ImageHolder;
}

namespace capture {

inline constexpr std::uint8_t kOslTextMask = 0xA5;
// A region text is a few lines; a header asking for more is treated as a
// damaged file, never as an amount to allocate.
inline constexpr std::uint32_t kOslMaxText = 1u << 20;

struct TemplateRegion {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const TemplateRegion&) const = default;
};

struct TemplateHeader {
  std::uint32_t textEnd = 0;
  std::uint32_t second = 0;
};
// Reads the first 8 bytes (fewer: zeros for the missing ones).
TemplateHeader ParseTemplateHeader(const QByteArray& header);

// The unmasked region text of a template file. Missing: no such file;
// Damaged: the file ends before its region text does (TextEnd below 10
// included), or TextEnd is past kOslMaxText.
struct TemplateText {
  enum class Result { Ok, Missing, Damaged } result = Result::Missing;
  QString text;
};
TemplateText readTemplateText(const QString& path);

// Region n of a region text: NotFound when its "[ANN n]" line is missing,
// has no CR LF or lacks a separator; NotANumber when a value is not a whole
// number (blanks around it are allowed). The region is all 0 unless Found.
enum class RegionParse { Found, NotFound, NotANumber };
RegionParse ParseTemplateRegion(const QString& text, int n, TemplateRegion& region);

// Regions 1, 2, ... up to the first one missing; nullopt when a value is not
// a number.
std::optional<std::vector<TemplateRegion>> templateRegions(const QString& text);

// A template file holding the regions (for the tools and tests that write
// them); the second header number is not used by readers.
QByteArray encodeTemplateFile(const std::vector<TemplateRegion>& regions, std::uint32_t second = 0);

// A region in image pixels: each value / 10000 times the image's width or
// height, in single precision, not rounded.
QRectF regionRect(const TemplateRegion& region, int imageWidth, int imageHeight);

// The program folder's "Templates" folder.
QString templatesFolder();

// Builds on `ocr` a white page the size and depth of `page` holding only the
// template's regions of `page` (regions off the page are clipped). False
// when the template is missing, damaged (the warning box through
// showErrorBox, only while showTemplateError is set, which is then cleared),
// holds no region, or an error occurs (logged red); `ocr` is then left to
// the caller to refill.
bool ApplyTemplateFile(const QString& name, imaging::ImageHolder& ocr,
                       const imaging::ImageHolder& page, bool& showTemplateError,
                       const std::function<void()>& showErrorBox);

}  // namespace capture
