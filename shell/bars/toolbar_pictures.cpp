/*
 * Paints the toolbar icons with QPainter instead of loading them from image files. ToolbarPicture
 * looks a key up in ToolbarPictureKeys and passes its index to draw, whose case numbers must
 * therefore follow the order of that list. The small helpers draw shapes shared by several icons,
 * in a 16 x 16 space with y pointing down. They leave their own pen and brush set, so code that
 * paints after one of them has to choose its own. Later shapes cover earlier ones.
 */
#include "shell/bars/toolbar_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace shell {

namespace {

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kBlue(30, 90, 200);
const QColor kGreen(20, 140, 50);
const QColor kRed(200, 30, 30);
const QColor kYellow(250, 220, 80);
const QColor kFolder(230, 180, 60);

// The half-pixel coordinates used by callers centre a one-pixel outline on whole pixels, which
// keeps it sharp under antialiasing. Text lines start 3 below the top and stop short of the bottom
// edge: a page from 0.5 to 15.5 gets six, at 3.5, 5.5 and so on to 13.5.
void page(QPainter& p, const QRectF& r) {
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(QColor(150, 150, 150));
  for (double y = r.top() + 3; y < r.bottom() - 1; y += 2) {
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
  }
}

void folder(QPainter& p) {
  p.setPen(kInk);
  p.setBrush(kFolder);
  p.drawRect(QRectF(1.5, 4.5, 12, 9));
  p.drawRect(QRectF(1.5, 2.5, 5, 2));
}

// The handle starts on the rim at the lower right, since 0.7 is close to the cosine of 45 degrees.
// With centre (6, 6) and radius 5 it runs from (9.5, 9.5) to (13.5, 13.5). The wide handle pen
// stays set afterwards.
void magnifier(QPainter& p, const QPointF& c, double r) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(c, r, r);
  p.setPen(QPen(kInk, 2.5));
  p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 0.7 + 4, r * 0.7 + 4));
}

void envelope(QPainter& p, const QRectF& r) {
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(r);
  p.drawLine(r.topLeft(), r.center());
  p.drawLine(r.topRight(), r.center());
}

// The paper takes the upper half, inset by 3 on both sides, and the grey body the lower half at
// full width.
void printer(QPainter& p, const QRectF& r) {
  p.setPen(kInk);
  p.setBrush(kPaper);
  p.drawRect(QRectF(r.left() + 3, r.top(), r.width() - 6, r.height() / 2));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(QRectF(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2));
}

void selection(QPainter& p) {
  p.setPen(QPen(kBlue, 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 15, 15));
}

// `from` and `to` must differ, because the direction is divided by their distance. The head
// reaches 2 beyond `to` and starts 3 before it: an arrow from (6, 9) to (14, 9) has its tip at
// (16, 9) and its base corners at (11, 12) and (11, 6). Callers need to leave that room inside the
// picture.
void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour) {
  p.setPen(QPen(colour, 2));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len;
  const QPointF n(-u.y(), u.x());
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({to + u * 2, to - u * 3 + n * 3, to - u * 3 - n * 3}));
}

// `x` is the left edge in both directions; the shape is 6 wide and only the tip changes sides.
// With x = 5 the tip is at 5 when pointing left and at 11 when pointing right.
void triangle(QPainter& p, double x, bool left) {
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  const double tip = left ? x : x + 6;
  const double base = left ? x + 6 : x;
  p.drawPolygon(QPolygonF({QPointF(tip, 8), QPointF(base, 3), QPointF(base, 13)}));
}

void letterT(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kBlue, 2));
  p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
  p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

void rotation(QPainter& p, bool clockwise) {
  p.setPen(QPen(kBlue, 2));
  p.setBrush(Qt::NoBrush);
  // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. Clockwise,
  // the arc runs from 120 to 390 degrees, so it ends at 30, the upper right; the other way it runs
  // from 60 to -210, the upper left. The arrow head goes at that end and points down.
  p.drawArc(QRectF(3, 3, 10, 10), clockwise ? 120 * 16 : 60 * 16, clockwise ? 270 * 16 : -270 * 16);
  arrow(p, clockwise ? QPointF(12, 3) : QPointF(4, 3), clockwise ? QPointF(13, 7) : QPointF(3, 7),
        kBlue);
}

// `which` is an index into ToolbarPictureKeys. An index without a case paints nothing and leaves
// the picture transparent.
void draw(QPainter& p, int which) {
  switch (which) {
    case 0:  // IMG_SETTINGS: a gear
      p.setPen(QPen(kInk, 3));
      // Four bars through the centre give eight teeth. The disc of radius 4.5 drawn next covers
      // their middle, so only the ends out to 7 remain visible.
      for (int a = 0; a < 180; a += 45) {
        // Without save and restore, the translation and rotation would add up from one turn to the
        // next.
        p.save();
        p.translate(8, 8);
        p.rotate(a);
        p.drawLine(QPointF(-7, 0), QPointF(7, 0));
        p.restore();
      }
      p.setPen(kInk);
      p.setBrush(QColor(180, 180, 180));
      p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
      p.setBrush(kPaper);
      p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
      break;
    case 1:  // IMG_OCR
      page(p, QRectF(2.5, 0.5, 11, 15));
      letterT(p, QRectF(5, 4, 6, 8));
      break;
    case 2:  // IMG_PRINT
      printer(p, QRectF(1, 2, 14, 12));
      break;
    case 3:  // IMG_MAIL
      envelope(p, QRectF(0.5, 3.5, 15, 9));
      break;
    case 4:  // IMG_EXPORT
      page(p, QRectF(0.5, 0.5, 9, 14));
      arrow(p, QPointF(6, 9), QPointF(14, 9), kGreen);
      break;
    case 5:  // IMG_MOVE
      folder(p);
      arrow(p, QPointF(4, 9), QPointF(14, 9), kBlue);
      break;
    case 6:  // IMG_EDIT
      page(p, QRectF(0.5, 0.5, 11, 15));
      p.setPen(QPen(kRed, 2));
      p.drawLine(QPointF(6, 13), QPointF(15, 4));
      break;
    case 7:  // IMG_DELETE
      p.setPen(QPen(kRed, 3));
      p.drawLine(QPointF(3, 3), QPointF(13, 13));
      p.drawLine(QPointF(13, 3), QPointF(3, 13));
      break;
    case 8:  // IMG_SEARCH
      magnifier(p, QPointF(6, 6), 4.5);
      break;
    case 9:  // IMG_NEWFOLDER
      folder(p);
      p.setPen(QPen(kYellow.darker(150), 2));
      // The two strokes form a plus sign centred on (12, 3), over the folder's upper right corner.
      p.drawLine(QPointF(12, 0), QPointF(12, 6));
      p.drawLine(QPointF(9, 3), QPointF(15, 3));
      break;
    case 10:  // IMG_START: a flatbed scanner
      p.setPen(kInk);
      p.setBrush(QColor(190, 190, 190));
      p.drawRect(QRectF(0.5, 6.5, 15, 7));
      p.setPen(QPen(kGreen, 2));
      p.drawLine(QPointF(2, 9), QPointF(14, 9));
      p.setPen(kInk);
      p.setBrush(QColor(120, 120, 120));
      p.drawRect(QRectF(0.5, 3.5, 15, 3));
      break;
    case 11:  // IMG_INVERT
      p.setPen(kInk);
      p.setBrush(kPaper);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      // The dark triangle covers the upper left half of the square, so the picture shows both
      // shades.
      p.setBrush(kInk);
      p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 14.5)}));
      break;
    case 12:  // IMG_IMPORT
      page(p, QRectF(6.5, 0.5, 9, 14));
      arrow(p, QPointF(0, 9), QPointF(9, 9), kGreen);
      break;
    case 13:  // IMG_DESPECKLE
      page(p, QRectF(1.5, 0.5, 13, 15));
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      for (const QPointF& d : {QPointF(4, 4), QPointF(10, 6), QPointF(6, 11), QPointF(12, 12)}) {
        p.drawEllipse(d, 1, 1);
      }
      break;
    case 14:  // IMG_SHARPEN
      p.setPen(kInk);
      p.setBrush(kBlue);
      p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 15), QPointF(1, 15)}));
      break;
    case 15:  // IMG_ROTATE
      rotation(p, false);
      break;
    case 16:  // IMG_COPY
      page(p, QRectF(0.5, 0.5, 9, 11));
      // Drawn second so that it overlaps the first page and hides its lower right corner.
      page(p, QRectF(5.5, 4.5, 9, 11));
      break;
    case 17:  // IMG_ZOOMSEL
      selection(p);
      magnifier(p, QPointF(7, 7), 3.5);
      break;
    case 18:  // IMG_CROP
      p.setPen(QPen(kInk, 2));
      // Two right angles that cross, enclosing the square from 4 to 12.
      p.drawLine(QPointF(4, 0), QPointF(4, 12));
      p.drawLine(QPointF(4, 12), QPointF(16, 12));
      p.drawLine(QPointF(0, 4), QPointF(12, 4));
      p.drawLine(QPointF(12, 4), QPointF(12, 16));
      break;
    case 19:  // IMG_OCRSEL
      selection(p);
      letterT(p, QRectF(4, 4, 8, 8));
      break;
    case 20:  // IMG_PRINTSEL
      selection(p);
      printer(p, QRectF(3, 4, 10, 8));
      break;
    case 21:  // IMG_COPYSEL
      selection(p);
      page(p, QRectF(3.5, 2.5, 6, 8));
      page(p, QRectF(6.5, 5.5, 6, 8));
      break;
    case 22:  // IMG_MAILSEL
      selection(p);
      envelope(p, QRectF(2.5, 4.5, 11, 7));
      break;
    case 23:  // IMG_FIRST
      // The bar spans 3 to 5 and the triangle 6 to 12; IMG_LAST is the mirror image, with the
      // triangle from 4 to 10 and the bar from 11 to 13.
      p.fillRect(QRectF(3, 3, 2, 10), kGreen);
      triangle(p, 6, true);
      break;
    case 24:  // IMG_PREVIOUS
      triangle(p, 5, true);
      break;
    case 25:  // IMG_NEXT
      triangle(p, 5, false);
      break;
    case 26:  // IMG_LAST
      triangle(p, 4, false);
      p.fillRect(QRectF(11, 3, 2, 10), kGreen);
      break;
    case 27:  // IMG_ZOOMFIT
      p.setPen(kInk);
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(0.5, 0.5, 15, 15));
      page(p, QRectF(4.5, 2.5, 7, 11));
      break;
    case 28:  // IMG_ZOOMWIDTH
      page(p, QRectF(0.5, 0.5, 15, 15));
      // Both arrows start in the middle, and their heads end at x = 16 and x = 0, the picture's
      // edges.
      arrow(p, QPointF(8, 8), QPointF(14, 8), kBlue);
      arrow(p, QPointF(8, 8), QPointF(2, 8), kBlue);
      break;
    case 29:  // IMG_ZOOMIN
      magnifier(p, QPointF(6, 6), 5);
      // The magnifier left its thick handle pen set, so the sign needs a thinner one.
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
      p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
      break;
    case 30:  // IMG_ZOOMOUT
      magnifier(p, QPointF(6, 6), 5);
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
      break;
    case 31:  // IMG_POSTIT
      p.setPen(kInk);
      p.setBrush(kYellow);
      p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(14.5, 10.5),
                               QPointF(10.5, 14.5), QPointF(1.5, 14.5)}));
      break;
    case 32:  // IMG_ROTATERIGHT
      rotation(p, true);
      break;
    default:
      break;
  }
}

}  // namespace

const QStringList& ToolbarPictureKeys() {
  // Built on the first call and kept, so the returned reference stays valid. A new key goes at the
  // end together with a matching case in draw; inserting one earlier would shift the pictures of
  // all keys after it.
  static const QStringList keys = {
      "IMG_SETTINGS", "IMG_OCR",     "IMG_PRINT",      "IMG_MAIL",      "IMG_EXPORT",
      "IMG_MOVE",     "IMG_EDIT",    "IMG_DELETE",     "IMG_SEARCH",    "IMG_NEWFOLDER",
      "IMG_START",    "IMG_INVERT",  "IMG_IMPORT",     "IMG_DESPECKLE", "IMG_SHARPEN",
      "IMG_ROTATE",   "IMG_COPY",    "IMG_ZOOMSEL",    "IMG_CROP",      "IMG_OCRSEL",
      "IMG_PRINTSEL", "IMG_COPYSEL", "IMG_MAILSEL",    "IMG_FIRST",     "IMG_PREVIOUS",
      "IMG_NEXT",     "IMG_LAST",    "IMG_ZOOMFIT",    "IMG_ZOOMWIDTH", "IMG_ZOOMIN",
      "IMG_ZOOMOUT",  "IMG_POSTIT",  "IMG_ROTATERIGHT"};
  return keys;
}

QPixmap ToolbarPicture(const QString& key) {
  // The match is exact and case-sensitive. An unknown or empty key gives -1 and so a null pixmap.
  const int which = ToolbarPictureKeys().indexOf(key);
  if (which < 0) return {};
  QImage image(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it must be cleared before painting.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, which);
  // Painting has to be finished before the image is converted.
  p.end();
  return QPixmap::fromImage(image);
}

QPixmap DropDownPicture() {
  QImage image(kPictureSize, kPictureSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // A triangle pointing down, 8 wide, with its tip at (8, 11).
  p.drawPolygon(QPolygonF({QPointF(4, 6), QPointF(12, 6), QPointF(8, 11)}));
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace shell
