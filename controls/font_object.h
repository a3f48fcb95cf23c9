#pragma once
// The label's font as a COM object: IFontDisp's properties through
// IDispatch (Name 0, Size 2 in ten-thousandths of a point as VT_CY, Bold 3,
// Italic 4, Underline 5, Strikethrough 6, Weight 7, Charset 8), property
// change notification through a connection point, and IPersistStreamInit.
//
// Its stream is ours (class id CLSID_TrovFont): version 1 (4 bytes), the
// face name as a stream string, the size (8 bytes), weight and character
// set (2 bytes each), and a flags byte (1 italic, 2 underline, 4 struck out).

#include <QFont>
#include <QString>
#include <optional>

#include "platform/com/com_abi.h"
#include "platform/com/com_ptr.h"

namespace com {
inline constexpr GUID CLSID_TrovFont{
    0x6B1E0C3B, 0x5F2D, 0x4C8E, {0x9A, 0x47, 0x2D, 0x3B, 0x8E, 0x61, 0xF0, 0xA1}};
inline constexpr IID IID_IFontDisp{
    0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
}  // namespace com

namespace controls {

enum : com::DISPID {
  DISPID_FONT_NAME = 0,
  DISPID_FONT_SIZE = 2,
  DISPID_FONT_BOLD = 3,
  DISPID_FONT_ITALIC = 4,
  DISPID_FONT_UNDER = 5,
  DISPID_FONT_STRIKE = 6,
  DISPID_FONT_WEIGHT = 7,
  DISPID_FONT_CHARSET = 8,
};

struct FontDescription {
  QString name;
  std::int64_t size = 0;  // ten-thousandths of a point
  std::int16_t weight = 400;
  std::int16_t charset = 0;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const FontDescription&) const = default;
};

// "times new roman", 14 points, weight 700, italic.
FontDescription DefaultLabelFont();
FontDescription DescribeQFont(const QFont& font);
QFont ToQFont(const FontDescription& font);

// A new font object with one reference.
com::ComPtr<com::IDispatch> MakeFont(const FontDescription& font);
// Any font object's description, read through IDispatch; nullopt when a
// property cannot be read.
std::optional<FontDescription> ReadFont(com::IDispatch* font);

}  // namespace controls
