#pragma once
// Tesseract behind the library: LSTM models only, automatic page layout.
// load() runs on the caller's thread; recognise() may run on a worker
// thread, as long as nothing else touches the recogniser meanwhile.

#include <atomic>
#include <memory>
#include <string>

struct Pix;

namespace tesseract {
class TessBaseAPI;
}

namespace trovocr {

class Recogniser {
 public:
  Recogniser();
  ~Recogniser();
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;

  // Loads the languages (langs as "eng" or "nld+eng") from the folder of
  // language files. Loading what is loaded already does nothing.
  bool load(const std::string& folder, const std::string& langs);
  bool loaded(const std::string& folder, const std::string& langs) const;
  void unload();

  enum class Outcome { Text, Cancelled, Failed };
  // Recognises the page at dpi. Tesseract's monitor polls `cancel`;
  // `progress` receives 0 to 100 as words are recognised.
  Outcome recognise(Pix* page, int dpi, const std::atomic<bool>& cancel, std::atomic<int>& progress,
                    std::string& text);

 private:
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string folder_;
  std::string languages_;
};

}  // namespace trovocr
