#include "platform/ocr/recogniser.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

namespace trovocr {

namespace {

struct Monitor : tesseract::ETEXT_DESC {
  std::atomic<int>* progressOut = nullptr;
};

bool cancelRequested(void* flag, int /*words*/) {
  return static_cast<const std::atomic<bool>*>(flag)->load();
}

bool reportProgress(tesseract::ETEXT_DESC* desc, int, int, int, int) {
  auto* monitor = static_cast<Monitor*>(desc);
  monitor->progressOut->store(monitor->progress);
  return true;
}

}  // namespace

Recogniser::Recogniser() = default;

Recogniser::~Recogniser() { unload(); }

void Recogniser::unload() {
  if (api_) api_->End();
  api_.reset();
  folder_.clear();
  languages_.clear();
}

bool Recogniser::loaded(const std::string& folder, const std::string& langs) const {
  return api_ && folder_ == folder && languages_ == langs;
}

bool Recogniser::load(const std::string& folder, const std::string& langs) {
  if (loaded(folder, langs)) return true;
  unload();
  if (langs.empty()) return false;
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // The Debian models hold LSTM networks only.
  if (api->Init(folder.c_str(), langs.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return false;
  api_ = std::move(api);
  folder_ = folder;
  languages_ = langs;
  return true;
}

Recogniser::Outcome Recogniser::recognise(Pix* page, int dpi, const std::atomic<bool>& cancel,
                                          std::atomic<int>& progress, std::string& text) {
  text.clear();
  if (!api_) return Outcome::Failed;
  // Cancelled while the languages loaded: the page's layout, which the
  // monitor cannot stop, is not even begun.
  if (cancel.load()) return Outcome::Cancelled;
  // One thread per page: the engine's threads cost twice the CPU for little
  // gain, and callers that want speed read pages side by side. The
  // environment's thread limit is read when the OpenMP runtime loads, which
  // in a Qt program is before main, so the limit is set here, on the thread
  // that recognises.
  omp_set_max_active_levels(0);
  // The API's own default reads the page as one block of text.
  api_->SetPageSegMode(tesseract::PSM_AUTO);
  api_->SetImage(page);
  api_->SetSourceResolution(dpi);
  Monitor monitor;
  monitor.progressOut = &progress;
  monitor.cancel = &cancelRequested;
  monitor.cancel_this = const_cast<std::atomic<bool>*>(&cancel);
  monitor.progress_callback2 = &reportProgress;
  const int rc = api_->Recognize(&monitor);
  Outcome outcome = Outcome::Failed;
  if (cancel.load()) {
    outcome = Outcome::Cancelled;
  } else if (rc == 0) {
    std::unique_ptr<char[]> utf8(api_->GetUTF8Text());
    if (utf8) {
      text = utf8.get();
      outcome = Outcome::Text;
    }
  }
  api_->Clear();
  return outcome;
}

}  // namespace trovocr
