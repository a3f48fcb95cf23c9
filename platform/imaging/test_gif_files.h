#pragma once
// GIF files for the tests, written byte by byte: a colour table of the
// screen, of the frame or both, a transparent entry, extensions before the
// frame. The data is coded as literal codes only (a clear code before the
// table would grow a bit), which every decoder reads as any other LZW.

#include <QByteArray>
#include <QRgb>
#include <functional>
#include <vector>

namespace testgif {

struct Gif {
  int width = 0;
  int height = 0;
  std::vector<QRgb> screenTable;  // none when empty; 2, 4, ... 256 entries
  std::vector<QRgb> frameTable;   // the frame's own, none when empty
  int transparent = -1;           // the entry a graphic control extension names
  QByteArray extensions;          // whole extension blocks, before the frame
  std::function<int(int x, int y)> index;  // the colour table entry of each pixel
};

QByteArray gifOf(const Gif& gif);

// A comment extension of `blocks` sub-blocks of one byte each.
QByteArray commentOfBlocks(int blocks);

}  // namespace testgif
