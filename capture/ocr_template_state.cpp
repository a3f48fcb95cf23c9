/*
 * Reads and writes a document's recognition state in its folder row, and builds the list of
 * templates to choose from. The row's Template2 text is parsed and formatted by the archive
 * functions, so reading and writing share one form. The list starts with two fixed entries,
 * followed by the folder's template files; selections are positions in it, so code that adds or
 * removes an entry shifts them. The reader edition can read both but changes neither the archive
 * nor the template folder.
 */
#include "capture/ocr_template_state.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "capture/ocr_template_file.h"
#include "database/document_kind.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace capture {

namespace {

// Template1 is fetched too because the document's kind, taken from it, takes part in reading the
// state.
const QString kRowQuery = QStringLiteral("SELECT Template1, Template2 FROM Folders WHERE Id = ?1");

QString ocrKey() { return QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr"); }

}  // namespace

QString noTemplateEntry() { return Lanuage::GetText(1050, QStringLiteral("<None>")); }
QString predefinedTemplateEntry() { return Lanuage::GetText(1051, QStringLiteral("<Predefined>")); }

archive::OcrState TPGReadTemplate(dao::Database& db, qint32 id) {
  dao::Recordset row = db.openRecordset(kRowQuery, {id});
  if (row.eof()) return archive::missingRowOcrState();
  const QVariant template2 = row.value(QStringLiteral("Template2"));
  // Null and blank values both reach the parser as an empty text.
  const QString trimmed = template2.isNull() ? QString() : template2.toString().trimmed();
  return archive::readOcrState(trimmed,
                               archive::documentKind(row.value(QStringLiteral("Template1"))));
}

// Name and state are also results: a kept state, or a name taken over from the row, is handed back
// to the caller.
void TPGWriteTemplate(dao::Database& db, qint32 id, QString& name, int& state, bool readOnly) {
  const archive::OcrState stored = TPGReadTemplate(db, id);
  // Done before the read-only return, so the caller learns the stored state even when nothing is
  // written.
  if (state == kKeepOcrState) state = stored.state;
  if (readOnly || ReaderEdition) return;  // the reader changes no archive
  dao::Recordset row = db.openRecordset(kRowQuery, {id});
  if (row.eof()) return;
  row.edit();
  // An empty name does not erase a stored one: with "Box" in the row, "Box" is written back with
  // the new state.
  if (name.isEmpty() && !stored.templateName.isEmpty() &&
      stored.templateName != QLatin1String(archive::kNoOcrTemplate)) {
    name = stored.templateName;
  }
  row.setValue(QStringLiteral("Template2"), archive::formatOcrState(state, name));
  row.update();
}

// The name must match an entry exactly, case included; otherwise the default selection is
// returned, as for no template.
TemplateSelection selectOcrTemplate(const QStringList& entries, const QString& name) {
  if (name.isEmpty() || name == QLatin1String(archive::kNoOcrTemplate)) return {};
  const auto at = entries.indexOf(name);
  return at < 0 ? TemplateSelection{} : TemplateSelection{int(at), true};
}

QStringList FileList(const QString& folder) {
  QStringList files = QDir(folder).entryList({QStringLiteral("*.osl")}, QDir::Files);
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case are ordered by their exact text, so "Apple" comes before "apple"
    // whatever order the folder gives.
    return c != 0 ? c < 0 : a < b;
  });
  return files;
}

TemplateList buildTemplateList(const QString& folder, int fixedTemplate, int templateEnabled,
                               const QString& defaultTemplate) {
  // The reader writes nothing into the program folder: a missing folder
  // simply holds no templates.
  if (!ReaderEdition && !QFileInfo(folder).isDir()) QDir().mkpath(folder);
  TemplateList list;
  // These take positions 0 and 1, on which the selection below and setPredefinedEntry rely.
  list.entries << noTemplateEntry() << predefinedTemplateEntry();

  for (const QString& file : FileList(folder)) {
    // Cuts off the four characters of ".osl".
    const QString name = file.left(file.size() - 4);
    // "1," and the trimmed name must fit into Template2.
    if (archive::formatOcrState(1, name).size() > kTemplate2Size) {
      User::WriteLog(QStringLiteral("OCR: Template name too long to be stored, left out: ") + file,
                     true, LOG_ERROR);
      continue;
    }
    list.entries << name;
  }

  // The enabled value counts only when the fixed setting is exactly 1; otherwise the mode is 0 and
  // the selection keeps its default.
  list.templateMode = fixedTemplate == 1 ? templateEnabled : 0;
  if (list.templateMode == 0) return list;
  // The predefined entry stays selected when no file bears the default name.
  list.selected = 1;
  for (qsizetype i = 2; i < list.entries.size(); ++i) {
    // The entries are the folder's files, so a match is the file being there.
    if (list.entries[i].compare(defaultTemplate, Qt::CaseInsensitive) == 0) {
      list.selected = int(i);
      break;
    }
  }
  return list;
}

TemplateList buildTemplateList() {
  const int fixed =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, ocrKey(), QStringLiteral("FixedTemplate"), 0);
  const int enabled = fixed == 1 ? Registry::GetDWORDDefault(HKEY_CURRENT_USER, ocrKey(),
                                                             QStringLiteral("TemplateEnabled"), 0)
                                 : 0;
  const QString name = Registry::GetStringDefault(HKEY_CURRENT_USER, ocrKey(),
                                                  QStringLiteral("Template"), QString());
  return buildTemplateList(templatesFolder(), fixed, enabled, name);
}

void setPredefinedEntry(QStringList& entries, bool add) {
  const QString label = predefinedTemplateEntry();
  // Only position 1 is examined, so repeated calls neither add a second label nor remove another
  // entry.
  const bool present = entries.size() > 1 && entries[1] == label;
  if (add && !present) {
    // The smaller value lets an empty list take the label at position 0.
    entries.insert(std::min<qsizetype>(1, entries.size()), label);
  } else if (!add && present) {
    entries.removeAt(1);
  }
}

}  // namespace capture
