#pragma once
// The resource and service library trov5wui (libtrov5wui.so), as the programs
// reach it. The programs load it by name ("trov5wui.dll", found beside the
// program first) and look these functions up by name; none of them keeps
// state between calls.
//
// Texts: ResLoadString copies the text of a number into the caller's buffer
// as UTF-16, like a string-table read: at most capacity - 1 code units,
// always terminated; the result is the count copied, 0 when the number has no
// text (or the buffer has no room). User-interface texts are 101-1216, the
// imaging control's error texts 20000-20315.
//
// Pictures: ResLoadBitmap hands out the bytes of a BMP file (8 bits per pixel
// with a 256-colour palette); the bytes belong to the library and stay valid
// while it is loaded, so a caller copies them before freeing it. nullptr when
// the number has no picture.
//
// Version: VerQueryValue answers the version block as the Windows one is
// queried: "\VarFileInfo\Translation" gives the translation block name
// ("040904B0"), "\StringFileInfo\040904B0\FileVersion" gives "5, 0, 0, 4",
// and so on for the other text fields; nullptr for a name the block lacks.

#ifdef __cplusplus
extern "C" {
#endif

int ResLoadString(int number, char16_t* buffer, int capacity);
const unsigned char* ResLoadBitmap(int number, int* size);
const char* VerQueryValue(const char* subBlock);

#ifdef __cplusplus
}
#endif

using Trov5wuiLoadStringFn = int (*)(int, char16_t*, int);
using Trov5wuiLoadBitmapFn = const unsigned char* (*)(int, int*);
using VerQueryValueFn = const char* (*)(const char*);
