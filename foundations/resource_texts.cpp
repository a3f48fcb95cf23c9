#include "foundations/resource_texts.h"

#include <mutex>
#include <optional>
#include <unordered_map>

#include "foundations/lanuage.h"
#include "foundations/library_loader.h"
#include "foundations/log_writer.h"
#include "resourcelib/trov5wui.h"

namespace Resource {

namespace {

// The library's texts do not change while the program runs: a text found
// once is served again without loading the library. Texts not found are
// asked again each time, so their log lines stay.
class TextCache {
 public:
  std::optional<QString> find(int number) {
    std::lock_guard lock(mutex_);
    const auto found = texts_.find(number);
    if (found == texts_.end()) return std::nullopt;
    return found->second;
  }
  void keep(int number, const QString& text) {
    std::lock_guard lock(mutex_);
    texts_.insert_or_assign(number, text);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<int, QString> texts_;
};

TextCache& cache() {
  static TextCache texts;
  return texts;
}

}  // namespace

QString LoadResString(int number, const QString& defaultText) {
  if (auto text = cache().find(number)) return *text;
  LoadedLibrary library(QStringLiteral("trov5wui.dll"));
  auto loadString = library.function<Trov5wuiLoadStringFn>("ResLoadString");
  if (!library.isLoaded() || !loadString) {
    User::WriteLog(QStringLiteral("Failed to load library trov5wui.dll"), true, LOG_ERROR);
    return defaultText;
  }
  char16_t buffer[kMaxTextLength + 1] = {};
  const int length = loadString(number, buffer, kMaxTextLength + 1);
  if (length <= 0) {
    User::WriteLog("Resources not found [" + QString::number(number) + "], default = " + defaultText,
                   true, LOG_ERROR);
    return defaultText;
  }
  const QString text = QString::fromUtf16(buffer, length);
  cache().keep(number, text);
  return text;
}

}  // namespace Resource

namespace User {
QString ResString(int number) { return Lanuage::GetText(number, QString::number(number)); }
}  // namespace User
