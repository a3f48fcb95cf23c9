#pragma once
// Item keys of the document lists and the folder tree: a two-letter kind
// prefix and the row's Folders.ID in decimal ("PK1234"); a page hit adds one
// NUL character and the page number ("MK77\0" "3"); the tree's root is "FK0".
// Keys are compared character for character, so "pk12" is no key.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "folders/id_key_table.h"

namespace dao {
class Database;
}

namespace folders {

// Kind prefixes.
inline const QString kPicturePrefix = QStringLiteral("PK");
inline const QString kMultipagePrefix = QStringLiteral("MK");
inline const QString kFolderPrefix = QStringLiteral("FK");
inline const QString kPdfPrefix = QStringLiteral("PY");
inline const QString kDocPrefix = QStringLiteral("DY");
inline const QString kRtfPrefix = QStringLiteral("RY");
inline const QString kTxtPrefix = QStringLiteral("TY");
inline const QString kHtmPrefix = QStringLiteral("HY");
inline const QString kOtherFilePrefix = QStringLiteral("UK");
inline const QString kPlaceholderPrefix = QStringLiteral("DK");
inline const QString kUpPrefix = QStringLiteral("RK");
inline const QString kDatePrefix = QStringLiteral("DT");
inline const QString kRootKey = QStringLiteral("FK0");

// prefix + id in decimal.
QString ItemKey(const QString& prefix, std::int64_t id);
// "MK" + head id + NUL + page.
QString PageHitKey(std::int32_t headId, int page);
// "DT" + the stored date ("DT" alone for none).
QString DateKey(const QString& storedDate);

// The row id in a key: the digits after a known prefix (PK PY RY DY TY HY RK
// FK UK MK), up to the key's end or its first NUL, leading blanks allowed.
// Any other key (DK, lower case, no digits, letters, beyond 32 bits) gives 0
// and the red log line "Invalid key: " + key.
std::int32_t lvSubstractIDFromKey(const QString& key);

// Kind tests on a key's first two characters; a page hit is multipage.
bool IsUpKey(const QString& key);
bool IsFolderKey(const QString& key);
bool IsPictureKey(const QString& key);
bool IsMultipageKey(const QString& key);
bool IsStoredFileKey(const QString& key);
bool IsPlaceholderKey(const QString& key);

// The prefixes GetListItem tries when it is given none, in its order.
const QStringList& ListItemLookupOrder();

// The keys of one list or tree. A key present already cannot be added again:
// the fillers rely on that to find out whether an item exists.
template <typename Item>
class KeyIndex {
 public:
  // False, and nothing changes, when the key is present already.
  bool add(const QString& key, Item* item) {
    if (const std::uint64_t id = PackedKey(key)) return ids_.add(id, item);
    // One look-up: a new key's slot is made empty, then filled.
    const qsizetype before = texts_.size();
    Item*& slot = texts_[key];
    if (texts_.size() == before) return false;
    slot = item;
    return true;
  }
  Item* find(const QString& key) const {
    if (const std::uint64_t id = PackedKey(key)) return static_cast<Item*>(ids_.find(id));
    return texts_.value(key, nullptr);
  }
  // The item keyed prefix + id, without making the key's text.
  Item* find(const QString& prefix, std::int64_t id) const {
    if (const std::uint64_t packed = PackedKey(prefix, id))
      return static_cast<Item*>(ids_.find(packed));
    return find(ItemKey(prefix, id));
  }
  bool contains(const QString& key) const {
    if (const std::uint64_t id = PackedKey(key)) return ids_.contains(id);
    return texts_.contains(key);
  }
  bool remove(const QString& key) {
    if (const std::uint64_t id = PackedKey(key)) return ids_.remove(id);
    return texts_.remove(key);
  }
  void clear() {
    ids_.clear();
    texts_.clear();
  }
  // Empties the index, keeping the room of its numbered keys (up to `most`)
  // for the next fill; what it held otherwise goes with the index returned.
  KeyIndex takeKeepingRoom(std::size_t most) {
    KeyIndex old;
    old.texts_ = std::move(texts_);
    texts_.clear();
    ids_.clearKeepingRoom(most);
    return old;
  }
  void reserve(qsizetype size) { ids_.reserve(std::size_t(size)); }
  int size() const { return int(ids_.size()) + int(texts_.size()); }

 private:
  IdKeyTable ids_;
  QHash<QString, Item*> texts_;
};

// The item keyed prefix + id; without a prefix the first found in the order
// PK MK FK RY PY DY HY TY UK. Placeholders, up entries and page hits are
// never found without their prefix. nullptr when there is none.
template <typename Item>
Item* GetListItem(const KeyIndex<Item>& index, std::int64_t id, const QString& prefix = QString()) {
  if (!prefix.isEmpty()) return index.find(prefix, id);
  for (const QString& p : ListItemLookupOrder())
    if (Item* item = index.find(p, id)) return item;
  return nullptr;
}

// The item keyed exactly sKey.
template <typename Item>
Item* GetListItem2(const KeyIndex<Item>& index, const QString& sKey) {
  return index.find(sKey);
}

// The current document, first rule that holds: the head row of the
// multipage view (pageTableHeadId), the shown document when above 0, the
// id in the selected item's key, else the shown id (0 or -1: none).
std::int32_t CurrentDocumentId(bool multiPageView, std::int32_t pageTableHeadId,
                               std::int32_t shownDocumentId, const QString* selectedKey);

// 0 (the top level) is a folder; otherwise the id must name a Folders row
// with IsFolder set. False for a negative id and on any database error.
bool IsValidFolder(dao::Database& db, std::int64_t id);

}  // namespace folders

namespace folders {

// The page of a page hit: the number after the key's last NUL; 1 when the
// key has none or it is no number.
int GetPageNumber(const QString& key);

}  // namespace folders
