#pragma once
// A document's recognition state and template name in Folders.Template2
// (database/ocr_state.h), read and written on the main database, and the
// template list of the recognition options: "<None>", "<Predefined>" and
// one entry per ".osl" file of the Templates folder.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "database/ocr_state.h"

namespace dao {
class Database;
}

namespace capture {

// As a write argument: keep the stored state.
inline constexpr int kKeepOcrState = 255;
inline constexpr int kTemplate2Size = 100;

// The row's state and template: a missing row reads as 2 and "<None>"; a
// stored file always as 2; the text is trimmed before it is read. Database
// errors reach the caller.
archive::OcrState TPGReadTemplate(dao::Database& db, qint32 id);

// Writes Template2 of row id (which must be a row id; the window resolves
// 0 from the selected list item). state kKeepOcrState keeps the stored
// state and hands it back; an empty name keeps a stored template name and
// hands it back. readOnly (a read-only database) writes nothing, nor does
// the reader build whatever readOnly says. A missing row is left alone. Database errors reach the caller.
void TPGWriteTemplate(dao::Database& db, qint32 id, QString& name, int& state, bool readOnly);

// The entry that selecting `name` in the list gives: 0 unless the name is
// neither empty nor exactly "<None>" and equals an entry exactly.
struct TemplateSelection {
  int index = 0;
  bool found = false;
};
TemplateSelection selectOcrTemplate(const QStringList& entries, const QString& name);

// The template list and its preselection.
struct TemplateList {
  QStringList entries;  // "<None>", "<Predefined>", then the templates
  int selected = 0;
  int templateMode = 0;  // m_nTemplateMode
};

// The ".osl" files of a folder (names with their extension), in
// alphabetical order ignoring case: what the form's hidden file list held.
QStringList FileList(const QString& folder);

// Builds the list from the folder (made when missing, except by the reader,
// which only reads it): the ".osl" files in
// alphabetical order of their names, each without its extension. A name too
// long for Template2 is left out with a red log line: it could never be
// stored with a document. Mode: templateEnabled when fixedTemplate is 1,
// else 0; mode 0 selects "<None>", otherwise "<Predefined>", or the entry
// matching defaultTemplate ignoring case when that file exists.
TemplateList buildTemplateList(const QString& folder, int fixedTemplate, int templateEnabled,
                               const QString& defaultTemplate);

// The same with FixedTemplate, TemplateEnabled and Template of the
// program's "Ocr" settings (defaults written when missing).
TemplateList buildTemplateList();

// Adds "<Predefined>" at index 1 when it is not there, or removes it.
void setPredefinedEntry(QStringList& entries, bool add);

QString noTemplateEntry();          // text 1050 "<None>"
QString predefinedTemplateEntry();  // text 1051 "<Predefined>"

}  // namespace capture
