#pragma once
// The text-recognition library libtrovocr3.so ("trovocr3.dll"), bound by
// function name on the first call, as the programs use it. Texts pass as
// UTF-8. A library or function that cannot be found throws BindError on
// every call that needs it; the library itself never throws.

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace trovocr3 {

class BindError : public std::runtime_error {
 public:
  BindError(int number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  // 53: the library is missing or cannot be loaded; 453: a function is missing.
  int number() const { return number_; }

 private:
  int number_;
};

void SetLogFile(const QString& path);
void SetWorkingDir(const QString& folder);
// window: the main window's winId(); non-zero when the engine is ready.
int InitEngine(std::intptr_t window, const QString& initText);
// 1 title, 2 recognition line, 3 document line (two %d: index, total),
// 4 cancel button.
void OcrSetCaption(int which, const QString& text);
// Mode 1 opens the progress window, 4 opens it preparing, 2 shows pos of
// max and answers 0 once cancel was pressed, 3 closes it.
int OcrSetProgress(int pos, int max, int mode);
// Codes: 10 Dutch, 1 English, 2 German, 3 French, 5 Italian, 4 Spanish, 0 none.
void SetLanguages(int primary, int secondary);
void SetDocumentTotal(int total);
void SetDocumentIndex(int index);
// Recognises a packed bitmap (ImgGetDib(2)); the caller keeps and frees it.
// status 0: text valid; -1: cancelled; 1: not recognised.
QString ProcessPageMem2(std::intptr_t dib, int& status, int reserved = 0);

}  // namespace trovocr3
