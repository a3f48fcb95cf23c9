/*
 * Classifies a key by its first two characters alone, matched case-sensitively.
 */
#include "viewer/item_kind.h"

#include <QStringList>

namespace viewer {

ItemKind itemKindOfKey(const QString& key) {
  // A shorter key comes back whole, so it matches nothing and ends as Unknown.
  const QString prefix = key.left(2);
  if (prefix == QLatin1String("FK")) return ItemKind::Folder;
  if (prefix == QLatin1String("PK")) return ItemKind::Picture;
  if (prefix == QLatin1String("MK")) return ItemKind::Multipage;
  // Built once, on the first call to get this far.
  static const QStringList stored = {QStringLiteral("DY"), QStringLiteral("RY"),
                                     QStringLiteral("TY"), QStringLiteral("HY"),
                                     QStringLiteral("PY"), QStringLiteral("UK")};
  if (stored.contains(prefix)) return ItemKind::StoredFile;
  return ItemKind::Unknown;
}

}  // namespace viewer
