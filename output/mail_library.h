#pragma once
// The mail functions of the resource and service library trov5wui, bound
// by its file name on the first call and kept loaded. A library that cannot
// be loaded is error 53 "File not found: <name>", a function it lacks 453
// "Can't find DLL entry point <function> in <name>"; both are thrown as
// MailError, and the next call tries again.

#include <QString>
#include <memory>

class LoadedLibrary;

namespace output {

struct MailError {
  int number = 0;
  QString description;
};

class MailLibrary {
 public:
  explicit MailLibrary(QString dllName = QStringLiteral("trov5wui.dll"));
  ~MailLibrary();
  MailLibrary(const MailLibrary&) = delete;
  MailLibrary& operator=(const MailLibrary&) = delete;

  void MailClearAttach();
  void MailAttach(const QString& path);
  // Returns at once; the library's worker hands the mail over.
  void MailSend(const QString& recipient, const QString& subject, const QString& body,
                bool deleteAfter);

 private:
  void* function(const char* name);

  QString dllName_;
  std::unique_ptr<LoadedLibrary> library_;
};

// The process's binding of trov5wui.
MailLibrary& Trov5wuiMail();

}  // namespace output
