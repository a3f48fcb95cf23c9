#pragma once
// Icon 130: the launcher's picture, 32 x 32, drawn in the dialog and written
// by the installation medium's build as the desktop entries' icon.

#include <QPixmap>

namespace Setup {
QPixmap SortavoIcon();
}
