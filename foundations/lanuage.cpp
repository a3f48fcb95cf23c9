#include "foundations/lanuage.h"

#include "foundations/resource_texts.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/splash_progress.h"

namespace Lanuage {

QString GetText(int number, const QString& defaultText) {
  if (g_bSplashActive) frmSplash::PbIncrease(1);
  return Resource::LoadResString(number, defaultText);
}

QString FormatText(const QString& templateText, const QVariantList& arguments) {
  // Only the template's own codes are expanded: an inserted text is copied
  // as it stands, so a "%s" or "%n" a user typed stays as typed.
  QString out;
  out.reserve(templateText.size());
  qsizetype next = 0;
  const qsizetype size = templateText.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = templateText[i];
    if (c != QLatin1Char('%') || i + 1 >= size) {
      out += c;
      continue;
    }
    const QChar code = templateText[i + 1];
    if (code == QLatin1Char('i') || code == QLatin1Char('s') || code == QLatin1Char('S')) {
      if (next < arguments.size())
        out += arguments[next++].toString();
      else
        out += code == QLatin1Char('S') ? QStringLiteral("%S") : QStringLiteral("%s");
      ++i;
    } else if (code == QLatin1Char('n')) {
      out += QStringLiteral("\r\n");
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace Lanuage
