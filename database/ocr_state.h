#pragma once
// The text-recognition state of a document, kept in Folders.Template2 as
// the state in decimal, "," and the OCR template's name, "1,<None>" for
// example.

#include <QString>
#include <QVariant>

#include "database/document_kind.h"

namespace archive {

inline constexpr const char* kNoOcrTemplate = "<None>";

struct OcrState {
  int state = 0;  // 0 not recognised yet, 1 recognised, 2 not recognisable
  QString templateName = QString::fromLatin1(kNoOcrTemplate);
};

// The stored text: state, ",", the trimmed template name ("<None>" for none).
QString formatOcrState(int state, const QString& templateName);

// Read back from a row's Template2: the state is the value of the first
// character (0 unless it is a digit), the name everything from the third
// character ("<None>" when the text is shorter). Null or empty reads as
// state 0; a stored file always reads as state 2.
OcrState readOcrState(const QVariant& template2, DocumentKind kind);

// What a document without a row reads as.
OcrState missingRowOcrState();

}  // namespace archive
