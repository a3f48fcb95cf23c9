#include "setup/sortavo_icon.h"

#include <QPainter>

namespace Setup {

// A filing tray with a sheet going in: the program files what it scans.
QPixmap SortavoIcon() {
  QPixmap icon(32, 32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(3, 17, 25, 11);  // the tray
  p.setBrush(Qt::white);
  p.drawRect(9, 3, 14, 18);  // the sheet
  p.setPen(QColor(0x00, 0x00, 0x80));
  for (int y = 7; y <= 15; y += 4) p.drawLine(12, y, 20, y);
  p.setPen(QColor(0xC0, 0x00, 0x00));
  p.setBrush(QColor(0xC0, 0x00, 0x00));
  p.drawRect(6, 21, 19, 3);  // the tray's red band
  return icon;
}

}  // namespace Setup
