#pragma once
// Removing one page of a multipage document. Every row change of a removal
// (the page's row, the promotion of page 2 to head, the renumbering)
// commits as one; the removed row's picture is deleted in its own sub
// database before, and that delete commits after them. A failure, the
// picture's included, leaves the document as it was.

#include <QString>
#include <QtGlobal>
#include <functional>

namespace editing {

// Asked with the head's Name before anything changes (text 1167); empty in
// command mode: no question. Answers whether to go on.
using PageQuestion = std::function<bool(const QString& headName)>;

// nId: in, the head's ID; out, the head after the removal (the former page
// 2 when page 1 went), 0 when the user declined or the removal failed.
// nPage: in, the page (1 for the head); out, 0 when the document's only
// page went, one less when its last page went, else unchanged.
// True when removed and when declined; False when it could not be removed
// (a missing head, a page no row carries, a database error such as a
// picture that cannot be deleted on a full disk or in a sub database
// another process holds): nothing changed.
// failed, when given, tells a database error from the other refusals.
bool DBDeleteFromMultiPage(qint32& nId, qint32& nPage, const PageQuestion& ask = {}, bool* failed = nullptr);

}  // namespace editing
