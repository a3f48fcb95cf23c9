// Draws the resource library's two pictures and writes them as 8-bit
// palette BMP files: draw_pictures <about.bmp> <splash.bmp>.

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// Paints both pictures with one composition whose positions and sizes are fractions of the image,
// so the same code serves 400 x 300 and 316 x 225. drawPicture() lays down the sky, two tilted
// pages from drawPage(), the folder over them and the texts, then reduces the true-colour result
// to a palette. The order matters, since later shapes cover earlier ones.
void drawPage(QPainter& p, QRectF r, qreal angle) {
  p.save();
  // Moving the centre to the origin and back makes the page turn about its own middle.
  p.translate(r.center());
  p.rotate(angle);
  p.translate(-r.center());
  p.setPen(QPen(QColor(90, 100, 120), 1.2));
  p.setBrush(QColor(250, 250, 246));
  p.drawRect(r);
  p.setPen(QPen(QColor(150, 160, 175), 2));
  const qreal step = r.height() / 9;
  // Six text lines; those at i = 3 and i = 6 are shorter, like the ends of paragraphs.
  for (int i = 2; i < 8; ++i) {
    const qreal w = (i % 3 == 0) ? r.width() * 0.5 : r.width() * 0.75;
    p.drawLine(QPointF(r.left() + r.width() * 0.12, r.top() + i * step),
               QPointF(r.left() + r.width() * 0.12 + w, r.top() + i * step));
  }
  p.restore();
}

QImage drawPicture(QSize size, int dotsPerMetre, const QString& subtitle) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(34, 70, 120));
  sky.setColorAt(1, QColor(86, 140, 190));
  p.fillRect(image.rect(), sky);

  const qreal h = size.height();
  const qreal w = size.width();
  // A folder with pages filed into it.
  drawPage(p, QRectF(w * 0.08, h * 0.18, h * 0.36, h * 0.48), -8);
  drawPage(p, QRectF(w * 0.14, h * 0.16, h * 0.36, h * 0.48), 4);
  QPainterPath folder;
  folder.addRoundedRect(QRectF(w * 0.05, h * 0.45, h * 0.62, h * 0.34), 6, 6);
  p.setPen(QPen(QColor(150, 100, 20), 1.5));
  p.setBrush(QColor(236, 180, 70));
  p.drawPath(folder);

  p.setPen(Qt::white);
  QFont title("DejaVu Sans", 1);
  title.setPixelSize(int(h * 0.12));
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRectF(w * 0.42, h * 0.22, w * 0.56, h * 0.25), Qt::AlignLeft | Qt::AlignVCenter,
             "Sortavo 5");
  QFont small("DejaVu Sans", 1);
  // Pixel sizes replace the point size of 1: 16 for a height of 300, 12 for 225.
  small.setPixelSize(int(h * 0.055));
  p.setFont(small);
  p.drawText(QRectF(w * 0.42, h * 0.47, w * 0.56, h * 0.3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             subtitle);
  p.end();

  QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither | Qt::PreferDither);
  // Black entries are appended up to 256; existing indexes keep their colours.
  QList<QRgb> table = indexed.colorTable();
  while (table.size() < 256) table.append(qRgb(0, 0, 0));
  indexed.setColorTable(table);
  // 2795 dots per metre is about 71 dpi, 3780 about 96.
  indexed.setDotsPerMeterX(dotsPerMetre);
  indexed.setDotsPerMeterY(dotsPerMetre);
  return indexed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_pictures <about.bmp> <splash.bmp>\n");
    return 2;
  }
  // Has to precede the application object, which picks its platform then; no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool ok =
      drawPicture({400, 300}, 2795, "Scan, file and find your documents").save(argv[1], "BMP") &&
      drawPicture({316, 225}, 3780, "Starting...").save(argv[2], "BMP");
  return ok ? 0 : 1;
}
