/*
 * Calls three mail functions of a shared library through addresses looked up by name. Each mail
 * method asks function() for its address, which loads the library when needed, and casts it to the
 * type declared in trov5wui.h. A failed load or look-up throws before anything is called.
 */
#include "output/mail_library.h"

#include <QFile>

#include "platform/files/library_loader.h"
#include "resourcelib/trov5wui.h"

namespace output {

MailLibrary::MailLibrary(QString dllName) : dllName_(std::move(dllName)) {}

// Defined here because the unique_ptr member needs the complete LoadedLibrary to delete it, and
// the header just declares that type.
MailLibrary::~MailLibrary() = default;

void* MailLibrary::function(const char* name) {
  if (!library_) {
    auto loaded = std::make_unique<LoadedLibrary>(dllName_);
    if (!loaded->isLoaded()) throw MailError{53, QStringLiteral("File not found: ") + dllName_};
    // Stored after the check, so a set library_ is a loaded one.
    library_ = std::move(loaded);
  }
  void* address = library_->symbol(name);
  if (address == nullptr) {
    throw MailError{453, QStringLiteral("Can't find DLL entry point ") + QLatin1String(name) +
                             QStringLiteral(" in ") + dllName_};
  }
  return address;
}

void MailLibrary::MailClearAttach() {
  reinterpret_cast<MailClearAttachFn>(function("MailClearAttach"))();
}

void MailLibrary::MailAttach(const QString& path) {
  // Paths cross as the file system spells them.
  const QByteArray native = QFile::encodeName(path);
  reinterpret_cast<MailAttachFn>(function("MailAttach"))(native.constData());
}

void MailLibrary::MailSend(const QString& recipient, const QString& subject, const QString& body,
                           bool deleteAfter) {
  const auto send = reinterpret_cast<MailSendFn>(function("MailSend"));
  // The UTF-8 temporaries live until this statement ends, so the pointers hold during the call.
  send(recipient.toUtf8().constData(), subject.toUtf8().constData(), body.toUtf8().constData(),
       deleteAfter ? 1 : 0);
}

MailLibrary& Trov5wuiMail() {
  static MailLibrary library;
  return library;
}

}  // namespace output
