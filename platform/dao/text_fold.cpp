/*
 * Decodes UTF-8 one code point per call and folds case, with ASCII handled without Qt's tables.
 */
#include "platform/dao/text_fold.h"

#include <QChar>

namespace dao::detail {

char32_t Utf8Reader::next() {
  const unsigned char lead = *p_++;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (end_ - p_ < extra) return 0xFFFD;
  for (int i = 0; i < extra; ++i) {
    if ((p_[i] & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (p_[i] & 0x3F);
  }
  // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  // Moved only on success; after a damaged sequence reading resumes right behind the lead byte.
  p_ += extra;
  return cp;
}

char32_t foldCase(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  return QChar::toCaseFolded(c);
}

}  // namespace dao::detail
