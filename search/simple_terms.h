#pragma once
// The simple search's terms: a free text cut into must and must-not terms,
// and the test of one row's nine text fields against them.

#include <QString>
#include <QStringList>
#include <array>

namespace search {

// Cuts text into terms at blanks and line breaks; "..." holds a phrase (a
// quote may open in the middle of a term), a leading "-" marks a must-not
// term and "+" a must term (the last sign counts). Both lists are replaced;
// each holds its terms in order, or one empty entry when it has none. False
// when the text ends inside an open quote (its terms are kept).
bool ParseSimpleSearch(const QString& text, QStringList& must, QStringList& mustNot);

// Name, Word1-5, Notes, Content, Postal of a row; Null as "".
using SimpleFields = std::array<QString, 9>;

// Every must term occurs in some field and no must-not term in any, each as
// a substring blind to case, blanks and all. Terms empty after trimming
// count for nothing.
bool MatchesTerms(const SimpleFields& fields, const QStringList& must, const QStringList& mustNot);

}  // namespace search
