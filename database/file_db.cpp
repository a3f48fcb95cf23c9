/*
 * Shows a Qt file dialog set up from public properties and writes the chosen path back to
 * FileName. ShowOpen and ShowSave both run through show, which builds a fresh dialog on each call,
 * so the properties must be set beforehand.
 */
#include "database/file_db.h"

#include <QFileDialog>
#include <QStringList>

namespace database {

QStringList DatabaseFileDialog::NameFilters() const {
  QStringList filters;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  // Parts are taken in pairs: "Data|*.dat;*.pdb" becomes "Data (*.dat *.pdb)". A last description
  // without a pattern is dropped, and a pair with an empty half ends the list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    if (description.isEmpty() || pattern.isEmpty()) break;
    // "Databases (*.dat)" already names its pattern; Qt reads the last
    // parenthesis as the patterns.
    filters << (description.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))
                    ? description
                    : description + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  }
  return filters;
}

bool DatabaseFileDialog::ShowOpen() { return show(true); }
bool DatabaseFileDialog::ShowSave() { return show(false); }

bool DatabaseFileDialog::show(bool open) {
  QFileDialog dialog(Parent, DialogTitle, InitialDir);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Qt's option is the negative of the flag: without OFN_OVERWRITEPROMPT the question is switched
  // off.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, (Flags & OFN_OVERWRITEPROMPT) == 0);
  QString suffix = DefaultExt;
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  dialog.setDefaultSuffix(suffix);
  const QStringList filters = NameFilters();
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // Index 2 picks filters[1]; 0 or less counts as 1, and an index past the end falls back to the
    // first filter.
    dialog.selectNameFilter(filters.value(qMax(FilterIndex, 1) - 1, filters.first()));
  }
  if (!FileName.isEmpty()) dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    if (CancelError) throw FileDialogCancel();
    return false;
  }
  FileName = dialog.selectedFiles().constFirst();
  return true;
}

}  // namespace database
