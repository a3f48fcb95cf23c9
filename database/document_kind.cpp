/*
 * Sorts documents by the prefix of their template text and builds or reads the two multipage
 * forms. The follow-up form works both ways: ID 17 becomes "MC17", and multipageHeadId reads 17
 * back.
 */
#include "database/document_kind.h"

namespace archive {

DocumentKind documentKind(const QVariant& template1) {
  const QString t = template1.isValid() ? template1.toString() : QString();
  if (t.isEmpty()) return DocumentKind::Picture;
  // The comparison is case-sensitive, so "mp[...]" falls through to StoredFile.
  if (t.startsWith(QLatin1String("MP"))) return DocumentKind::MultipageHead;
  if (t.startsWith(QLatin1String("MC"))) return DocumentKind::MultipageFollow;
  return DocumentKind::StoredFile;
}

QString multipageHeadTemplate(const QString& firstPageName) {
  return QStringLiteral("MP[") + firstPageName.right(46) + QLatin1Char(']');
}

QString multipageFollowTemplate(qint32 headId) {
  return QStringLiteral("MC") + QString::number(headId);
}

std::optional<qint32> multipageHeadId(const QVariant& template1) {
  if (documentKind(template1) != DocumentKind::MultipageFollow) return std::nullopt;
  bool ok = false;
  const qint32 id = template1.toString().mid(2).toInt(&ok);
  // "MC" alone or "MC12x" fails the conversion and gives no ID.
  return ok ? std::optional<qint32>(id) : std::nullopt;
}

}  // namespace archive
