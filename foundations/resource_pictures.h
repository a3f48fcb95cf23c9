#pragma once
// Pictures of the resource library: 25019 (About box) and 25020 (start-up
// window). The library is loaded and freed for each picture. A picture that
// cannot be had ends the program: the windows that need it cannot be shown.

#include <QImage>
#include <QPixmap>

class QLabel;

namespace Resource {

// Shows picture `number` in `control`. A missing library ends the program
// after the warning "A file is missing or invalid: trov5wui.dll"; a missing
// picture ends it through PictureFromBitmap.
void LoadResBitmap(QLabel* control, int number);

// The picture of a bitmap; a null bitmap shows "Unable to load interface,
// please reinstall sortavo." and ends the program.
QPixmap PictureFromBitmap(const QImage& bitmap);

// The bitmap of picture `number` as the library holds it (8 bits per pixel,
// palette and resolution kept), or a null image. Does not end the program.
QImage LoadBitmapImage(int number, bool* libraryLoaded = nullptr);

}  // namespace Resource
