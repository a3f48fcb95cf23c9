#pragma once
// Pages with a known text for the recognition tests and the benchmark:
// drawn with QPainter on white at a resolution, and the measure of how much
// of the text came back.

#include <QImage>
#include <QString>

namespace textpages {

// A white page of widthMm x heightMm at dpi with the text set in a 12-point
// serif, wrapped at the margins; as many lines as fit.
QImage render(const QString& text, int dpi, double widthMm = 210, double heightMm = 297);

// Matched words over the truth's words: the longest common subsequence of
// the lower-cased words, punctuation at a word's ends left off.
struct WordScore {
  int matched = 0;
  int total = 0;
};
WordScore wordsCorrect(const QString& truth, const QString& recognised);

// A few sentences of English and of Dutch (with accents).
QString englishSample();
QString dutchSample();

}  // namespace textpages
