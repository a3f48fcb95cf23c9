#pragma once
// User-interface texts by number. Every shown text is asked for with a
// default kept in the calling code; the resource library supplies the
// English text when it has one.

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Lanuage {

// The text of `number`, or `defaultText` when the library or the text is
// missing (with a red log line). While the start-up window is up, each call
// advances its progress bar by one step.
QString GetText(int number, const QString& defaultText);

// Fills a text's placeholders: each argument in turn takes the place of the
// template's next "%i" or "%s" (either case), and every "%n" of the template
// becomes CR LF. Inserted texts are never expanded themselves. Placeholders
// left without an argument stay in the text ("%i" as "%s").
QString FormatText(const QString& templateText, const QVariantList& arguments = {});

}  // namespace Lanuage
