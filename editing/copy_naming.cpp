/*
 * Builds the names of copied documents from looked-up texts, with default wording, and keeps
 * finished names within 50 characters.
 */
#include "editing/copy_naming.h"

#include "foundations/lanuage.h"

namespace editing {
namespace {

QString CopyOf() { return Lanuage::GetText(897, QStringLiteral("Copy of ")); }

}  // namespace

QString WholeCopyName(const QString& sourceName) { return (CopyOf() + sourceName).left(50); }

QString PageCopyName(const QString& itemText, int page) {
  return (CopyOf() + itemText + QStringLiteral(" - ") +
          QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0')))
      .left(50);
}

QString RegionCopyBase(const QString& itemText) {
  const QString selection = Lanuage::GetText(815, QStringLiteral(" - selection"));
  return itemText.contains(selection, Qt::CaseSensitive) ? itemText + QStringLiteral(" -")
                                                         : itemText + selection;
}

// A highest of 2 gives 003, and 1233 gives 1234. Cutting from the left drops the start of a long
// base: 72 characters plus " 007" make 76, so 26 go.
QString RegionCopyName(const QString& base, int highest) {
  return (base + QLatin1Char(' ') + QStringLiteral("%1").arg(highest + 1, 3, 10, QLatin1Char('0')))
      .right(50);
}

}  // namespace editing
