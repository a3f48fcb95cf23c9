#pragma once
// The kind of a document, kept in Folders.Template1. Readers decide by the
// first two characters, as written.

#include <QString>
#include <QVariant>
#include <optional>

namespace archive {

enum class DocumentKind {
  Picture,          // Null or empty: one image in Pictures
  MultipageHead,    // "MP[...]": page 1 of a multipage document
  MultipageFollow,  // "MC<head ID>": a further page, its number in Page
  StoredFile,       // anything else ("FFSTR_PDF", ...): a stored file
};

DocumentKind documentKind(const QVariant& template1);

// "MP[" + the last 46 characters of the page-1 name + "]": at most 50.
QString multipageHeadTemplate(const QString& firstPageName);

// "MC" + the head row's ID in decimal.
QString multipageFollowTemplate(qint32 headId);

// The head row's ID of a follow-up page; none when the rest of the text is
// not a number (the row is still a follow-up page by its first two letters).
std::optional<qint32> multipageHeadId(const QVariant& template1);

}  // namespace archive
