/*
 * Packs a recognition state and a template name into one text and unpacks it by character
 * position, not at the comma, which works for states of one digit.
 */
#include "database/ocr_state.h"

namespace archive {

QString formatOcrState(int state, const QString& templateName) {
  const QString name = templateName.trimmed();
  return QString::number(state) + QLatin1Char(',') +
         (name.isEmpty() ? QString::fromLatin1(kNoOcrTemplate) : name);
}

OcrState readOcrState(const QVariant& template2, DocumentKind kind) {
  OcrState result;
  const QString t = template2.isValid() ? template2.toString() : QString();
  if (!t.isEmpty()) {
    const QChar first = t.at(0);
    result.state = first >= u'0' && first <= u'9' ? first.unicode() - u'0' : 0;
    if (t.size() >= 3) result.templateName = t.mid(2);
  }
  // Comes last so that it overrides the stored digit; the template name is kept.
  if (kind == DocumentKind::StoredFile) result.state = 2;
  return result;
}

OcrState missingRowOcrState() { return {2, QString::fromLatin1(kNoOcrTemplate)}; }

}  // namespace archive
