#pragma once
// The text of the box shown when the imaging control cannot load a file
// being imported.

#include <QString>

namespace database {

// A file the control cannot read at all (not an image format it lists, an
// image variant it does not take, no file) gets text 348, "unsupported file
// format"; any other answer (a file cut short, damaged, too large) keeps
// text 348's opening and names what happened by the control's own text of
// `rc`. fileName goes in without its folder.
QString ImportErrorText(const QString& fileName, int rc);

// The reason alone, as that text gives it (its part after the blank line),
// for the log.
QString ImportErrorReason(int rc);

}  // namespace database
