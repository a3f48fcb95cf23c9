#pragma once
// The kind of a list item by its key prefix, as the viewer tells what to show.

#include <QString>

namespace viewer {

enum class ItemKind { Folder, Picture, Multipage, StoredFile, Unknown };

// "FK" folder, "PK" picture, "MK" multipage, "DY" "RY" "TY" "HY" "PY" "UK"
// stored file.
ItemKind itemKindOfKey(const QString& key);

}  // namespace viewer
