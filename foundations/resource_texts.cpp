#include "foundations/resource_texts.h"

#include "foundations/lanuage.h"
#include "foundations/library_loader.h"
#include "foundations/log_writer.h"
#include "resourcelib/trov5wui.h"

namespace Resource {

QString LoadResString(int number, const QString& defaultText) {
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
  return QString::fromUtf16(buffer, length);
}

}  // namespace Resource

namespace User {
QString ResString(int number) { return Lanuage::GetText(number, QString::number(number)); }
}  // namespace User
