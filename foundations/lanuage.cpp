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
  QString t = templateText;
  t.replace(QStringLiteral("%i"), QStringLiteral("%s"));
  for (const QVariant& argument : arguments) {
    const qsizetype at = t.indexOf(QStringLiteral("%s"), 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    t.replace(at, 2, argument.toString());
  }
  t.replace(QStringLiteral("%n"), QStringLiteral("\r\n"));
  return t;
}

}  // namespace Lanuage
