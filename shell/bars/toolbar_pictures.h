#pragma once
// The toolbar pictures (image list ImagesTbEnabled, keys "IMG_...") and the
// zoom box's drop-down arrow, drawn by the program itself at 16 x 16 pixels.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace shell {

inline constexpr int kPictureSize = 16;

// The 33 keys in the image list's order.
const QStringList& ToolbarPictureKeys();
// The picture of `key`; a null pixmap for a key the list does not hold.
QPixmap ToolbarPicture(const QString& key);
// The picture of the zoom box's drop-down button (image list ImagesDropDown).
QPixmap DropDownPicture();

}  // namespace shell
