#include "foundations/c_file_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#include "foundations/window_placement.h"
#include "platform/ui/message_box.h"

namespace {
const QString kTwoNuls(2, QChar(0));

// The names in the name box: one name, or several each in quotes.
QStringList typedNames(const QString& text) {
  if (!text.contains('"')) return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
  QStringList names;
  const QStringList parts = text.split('"');
  for (qsizetype i = 1; i < parts.size(); i += 2)
    if (!parts[i].isEmpty()) names << parts[i];
  return names;
}

// The open dialog for several files. Qt's own takes only the typed names
// its list shows, so a name the chosen filter hides was dropped without a
// word; here every name typed or chosen is taken, and one that does not
// exist gets the dialog's message.
class ManyFilesDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QStringList chosen;

  void accept() override {
    if (fileMode() != ExistingFiles) return QFileDialog::accept();
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QStringList names = edit ? typedNames(edit->text()) : QStringList();
    // One name the dialog takes as typed, paths and folders included.
    if (names.size() < 2) return QFileDialog::accept();
    QStringList paths;
    for (const QString& name : names) {
      const QFileInfo info(QDir(directory()).absoluteFilePath(name));
      if (!info.exists() || info.isDir()) {
        ui::MsgBox(QFileDialog::tr("%1\nFile not found.\nPlease verify the correct file name "
                                   "was given.")
                       .arg(info.fileName()),
                   QMessageBox::Warning, QMessageBox::Ok, windowTitle(), QMessageBox::NoButton,
                   this);
        return;
      }
      paths << info.absoluteFilePath();
    }
    chosen = paths;
    QDialog::accept();
  }
};
}  // namespace

QString CFileDlg::stored(const QString& text) {
  if (text.size() < 2) return QString();
  return text.endsWith(kTwoNuls) ? text : text + kTwoNuls;
}

QString CFileDlg::Plain(const QString& storedText) {
  const qsizetype nul = storedText.indexOf(QChar(0));
  return nul < 0 ? storedText : storedText.left(nul);
}

void CFileDlg::SetFilter(const QString& filter) {
  QString text = filter;
  text.replace('|', QChar(0));
  filter_ = stored(text);
}

QString CFileDlg::DefaultExt() const {
  if (defaultExt_.size() >= 3 && defaultExt_.endsWith(kTwoNuls)) return defaultExt_.chopped(2);
  return defaultExt_;
}

QStringList CFileDlg::NameFilters() const {
  QString text = filter_;
  while (text.endsWith(QChar(0))) text.chop(1);
  const QStringList parts = text.split(QChar(0));
  QStringList filters;
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  // An empty element ends the list, as two NULs in a row do.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() || parts[i + 1].isEmpty()) break;
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(';', ' ');
    patterns = patterns.simplified();
    if (patterns.isEmpty()) break;
    QString description = parts[i];
    description.remove(trailingPatterns);
    if (description.isEmpty()) description = patterns;
    filters << description + QStringLiteral(" (") + patterns + ')';
  }
  return filters;
}

QString CFileDlg::FullName(int index) const {
  if (index < 1 || index > names_.size()) return {};
  return filePath_ + '/' + names_[index - 1];
}

QString CFileDlg::FileName(int index) const {
  if (index < 1 || index > names_.size()) return {};
  return names_[index - 1];
}

// The dialog reads quotes in the typed text as a list of names, so a single
// name holding a quote would come back as a different file. One name is
// taken from the text as typed instead (a name in quotes loses them).
QStringList CFileDlg::singleChoice(const QFileDialog& dialog) {
  const QStringList parsed = dialog.selectedFiles();
  const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) return parsed;
  QString typed = edit->text();
  if (typed.count('"') == 2 && typed.startsWith('"') && typed.endsWith('"'))
    typed = typed.mid(1, typed.size() - 2);
  if (typed.isEmpty() || !typed.contains('"')) return parsed;
  QFileInfo info(QDir(dialog.directory()).absoluteFilePath(typed));
  QString path = info.absoluteFilePath();
  if (!info.exists() && !info.fileName().contains('.') && !dialog.defaultSuffix().isEmpty())
    path += '.' + dialog.defaultSuffix();
  return {path};
}

bool CFileDlg::ShowOpen() { return show(true); }
bool CFileDlg::ShowSave() { return show(false); }

bool CFileDlg::show(bool open) {
  names_.clear();
  // No widget parent: a busy owner is disabled, and its children with it.
  ManyFilesDialog dialog(nullptr);
  dialog.setObjectName(QStringLiteral("CFileDlg"));
  dialog.setWindowModality(Qt::ApplicationModal);
  ui::SetOwner(&dialog, parent_.data());
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontResolveSymlinks, open);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, false);
  // Filters match names without regard to case: "*.jpg" shows a camera's
  // "IMG_0001.JPG".
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  // Without "must exist": one typed name may be new; a multiple choice is
  // made among existing files.
  dialog.setFileMode(open && multiSelect_ ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
  if (!caption_.isNull()) dialog.setWindowTitle(Plain(caption_));
  if (!defaultExt_.isNull()) dialog.setDefaultSuffix(Plain(defaultExt_));
  const QString startDir = initialDir_.isNull() ? QString() : Plain(initialDir_);
  if (!startDir.isEmpty()) dialog.setDirectory(startDir);
  const QStringList filters = NameFilters();
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const qsizetype shown =
        filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filterIndex_ - 1 : 0;
    dialog.selectNameFilter(filters[shown]);
  }
  const QString proposed = Plain(defaultFileName_);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);

  ui::CentreOver(&dialog, parent_.data());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = !(multiSelect_ && open) ? singleChoice(dialog)
                            : dialog.chosen.isEmpty() ? dialog.selectedFiles()
                                                      : dialog.chosen;
  if (files.isEmpty()) return false;
  takeResult(files);
  if (open) {
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) filterIndex_ = std::int32_t(chosen + 1);
    initialDir_ = filePath_;
  }
  return !names_.isEmpty();
}

void CFileDlg::takeResult(const QStringList& files) {
  const QFileInfo first(files.first());
  QString folder = first.absolutePath();
  const QDir dir(folder);
  for (const QString& file : files) {
    const QFileInfo info(file);
    names_ << (info.absolutePath() == folder ? info.fileName()
                                             : dir.relativeFilePath(info.absoluteFilePath()));
  }
  // A file in "/" has no folder text, so FullName gives "/name".
  while (folder.endsWith('/')) folder.chop(1);
  filePath_ = folder;
}
