#include "foundations/resource_texts.h"

#include <sys/stat.h>

#include <QFile>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "platform/files/library_loader.h"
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

// The library loaded for the texts, kept while the file it came from is
// still the file the program folder holds: loading it runs the library's
// whole start-up and shut-down, which made every text of the program's
// start-up cost a load. A library file that went away or was replaced is
// loaded again (or reported missing) at the next text, as a load per text
// would. A library found only through the loader's search, or one that did
// not load, is tried per text as before.
class LibraryHold {
 public:
  // Calls `use` with the library's text function, or with nullptr when the
  // library cannot be loaded.
  template <typename F>
  auto with(F&& use) {
    std::lock_guard lock(mutex_);
    const QString path = LoadedLibrary::resolve(QStringLiteral("trov5wui.dll"));
    struct stat now {};
    const bool onDisk = path.contains(QLatin1Char('/')) &&
                        ::stat(QFile::encodeName(path).constData(), &now) == 0;
    if (held_ && (!onDisk || !sameFile(now))) held_.reset();
    if (!held_) {
      auto library = std::make_unique<LoadedLibrary>(path);
      if (!onDisk || !library->isLoaded())
        return use(library->function<Trov5wuiLoadStringFn>("ResLoadString"));
      held_ = std::move(library);
      file_ = now;
    }
    return use(held_->function<Trov5wuiLoadStringFn>("ResLoadString"));
  }

 private:
  bool sameFile(const struct stat& now) const {
    return now.st_dev == file_.st_dev && now.st_ino == file_.st_ino &&
           now.st_size == file_.st_size && now.st_mtim.tv_sec == file_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == file_.st_mtim.tv_nsec;
  }

  std::mutex mutex_;
  std::unique_ptr<LoadedLibrary> held_;
  struct stat file_ {};
};

// Lives until the process is gone, so that a text asked for while the
// process ends still finds it.
LibraryHold& library() {
  static LibraryHold& hold = *new LibraryHold;
  return hold;
}

}  // namespace

QString LoadResString(int number, const QString& defaultText) {
  if (auto text = cache().find(number)) return *text;
  char16_t buffer[kMaxTextLength + 1] = {};
  const std::optional<int> read =
      library().with([&](Trov5wuiLoadStringFn loadString) -> std::optional<int> {
        if (!loadString) return std::nullopt;
        return loadString(number, buffer, kMaxTextLength + 1);
      });
  if (!read) {
    User::WriteLog(QStringLiteral("Failed to load library trov5wui.dll"), true, LOG_ERROR);
    return defaultText;
  }
  const int length = *read;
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
