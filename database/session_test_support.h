#pragma once
// For the session tests: the conversion component registered in this test
// process's own store, a main session whose neighbours record their calls,
// and another process holding a database file open.

#include <QString>
#include <QVariant>
#include <QStringList>
#include <memory>

#include "database/main_session.h"
#include "testsupport/test_child.h"  // readable QStrings in failures

namespace sessiontest {

// Registers libvmdbconvert.so of the program folder (once per process).
void registerComponent();
void unregisterComponent();

// The neighbours' calls, in order, as "name" or "name(args)".
struct Calls {
  QStringList list;
  QString searchResultInfo;
  bool admin = false;
};
database::MainSessionHooks recordingHooks(const std::shared_ptr<Calls>& calls);

// Another process holding `path` open with `password` (exclusively or
// shared) while the object lives.
class Holder {
 public:
  Holder(const QString& path, bool exclusive, const QString& password);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return held_; }

 private:
  struct Process;
  std::unique_ptr<Process> process_;
  bool held_ = false;
};

// The bytes of a file, to tell that nothing changed.
QByteArray bytesOf(const QString& path);
// A file of `bytes` bytes of `fill`.
QString writeFile(const QString& path, const QByteArray& bytes);

// A user-interface text by number, as the resource library gives it, and
// formatted; the version-5 connect string.
QString text(int number);
QString format(int number, const QVariantList& args = {});
QString v5();

}  // namespace sessiontest

class ColourLog;
namespace sessiontest {
// The finished log lines, one a line, for failure messages.
std::string dump(const ColourLog& log);
}  // namespace sessiontest
