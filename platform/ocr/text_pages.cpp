/*
 * Draws a known text as a page image and scores how much of it a recogniser gave back. The drawing
 * derives every measure from the dpi, so the same text keeps its physical size at any resolution.
 * For scoring, both texts are cut into normalised words and compared in order, so a missed or
 * added word costs only itself and doesn't shift the rest.
 */
#include "platform/ocr/text_pages.h"

#include <QFont>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace textpages {

QImage render(const QString& text, int dpi, double widthMm, double heightMm) {
  const int width = int(std::lround(widthMm / 25.4 * dpi));
  const int height = int(std::lround(heightMm / 25.4 * dpi));
  QImage page(width, height, QImage::Format_RGB32);
  // QImage keeps its resolution in dots per metre: 300 dpi becomes 11811.
  page.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  page.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  page.fill(Qt::white);
  QPainter painter(&page);
  QFont font(QStringLiteral("DejaVu Serif"));
  // A size in pixels ties the letters to dpi alone: 12 points at 300 dpi are 50 pixels.
  font.setPixelSize(int(std::lround(12.0 / 72.0 * dpi)));
  painter.setFont(font);
  painter.setPen(Qt::black);
  const int margin = int(std::lround(20 / 25.4 * dpi));
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  painter.drawText(QRectF(margin, margin, width - 2 * margin, height - 2 * margin), text, option);
  return page;
}

namespace {

QStringList words(const QString& text) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QStringList out;
  for (QString word : text.toLower().split(space, Qt::SkipEmptyParts)) {
    while (!word.isEmpty() && word.front().isPunct()) word.remove(0, 1);
    while (!word.isEmpty() && word.back().isPunct()) word.chop(1);
    // A token made only of punctuation, such as a lone dash, ends up empty and isn't counted;
    // marks inside a word stay.
    if (!word.isEmpty()) out << word;
  }
  return out;
}

}  // namespace

WordScore wordsCorrect(const QString& truth, const QString& recognised) {
  const QStringList a = words(truth);
  const QStringList b = words(recognised);
  // One row of the subsequence table is enough, overwritten for each truth word. The extra zero
  // column at the front keeps row[j - 1] and row.back() valid when nothing was recognised.
  std::vector<int> row(b.size() + 1, 0);
  for (const QString& word : a) {
    int diagonal = 0;
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      // Here row[j] still holds the previous truth word's value, row[j - 1] already this one's,
      // and diagonal the previous word's value at j - 1. For "a b c d" against "a x c d b" the
      // last column goes 1, 2, 2, 3.
      row[j] = word == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return {row.back(), int(a.size())};
}

QString englishSample() {
  return QStringLiteral(
      "The quarterly invoice for the warehouse was received on Monday morning. "
      "Please check the amounts against the delivery notes and file the papers "
      "in the folder for the northern region before the end of the month. "
      "Questions about payment terms can be sent to the accounts department.");
}

QString dutchSample() {
  return QStringLiteral(
      "De factuur van het magazijn is op maandagochtend ontvangen. "
      "Controleer de bedragen vóór het einde van de maand en berg de papieren op "
      "in de map van de noordelijke regio. Eén exemplaar gaat naar de afdeling "
      "financiën; vragen over betalingstermijnen kunt u daar stellen.");
}

}  // namespace textpages
