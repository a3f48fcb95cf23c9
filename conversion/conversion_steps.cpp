/*
 * Wraps the layer's open, the file check, event processing and error boxes so that the conversions
 * also run in a host without an application object.
 */
#include "conversion/conversion_steps.h"

#include <QApplication>
#include <QCoreApplication>

#include "foundations/file_operations.h"
#include "platform/ui/message_box.h"

namespace conversion::steps {

dao::Database open(const QString& path, bool exclusive, const QString& password) {
  return dao::Database::open(path, exclusive, false, QStringLiteral(";PWD=") + password);
}

bool fileFound(const QString& path) { return FileOperations::FileExists(path); }

void doEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void showError(const QString& description) {
  // The cast also gives null when there is no instance at all.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  ui::MsgBox(description, QMessageBox::NoIcon, QMessageBox::Ok, QStringLiteral("vmdbconvert"));
}

}  // namespace conversion::steps
