#pragma once
// The program's open and save dialog: set the properties, call ShowOpen or
// ShowSave, and on True read FilePath, FileCount and FullName/FileName for 1
// to FileCount. The dialog is Qt's own (not the desktop's), modal to
// ParentForm, and neither resolves links nor asks before an existing file is
// chosen for saving.
//
// Caption, InitialDir, Filter and DefaultExt are kept with two NULs
// appended, and a text under two characters is kept as absent, so they read
// back as they were stored ("Import" reads "Import\0\0"); DefaultExt reads
// back without the NULs. Filter is "description|pattern|..." with patterns
// separated by ";".

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

class QFileDialog;
class QWidget;

class CFileDlg {
 public:
  // Placement wish of the caller; the dialog is placed over its owner.
  void SetDialogStartupPostition(std::int32_t position) { startupPosition_ = position; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = stored(caption); }
  QString InitialDir() const { return initialDir_; }
  // "/" is a folder like any other, short as it is.
  void SetInitialDir(const QString& dir) {
    initialDir_ = dir == QStringLiteral("/") ? dir + QString(2, QChar(0)) : stored(dir);
  }
  QString FilePath() const { return filePath_; }
  std::int32_t FileCount() const { return std::int32_t(names_.size()); }
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool multi) { multiSelect_ = multi; }
  void SetParentForm(QWidget* parent) { parent_ = parent; }
  void SetFilter(const QString& filter);
  // 1-based; 0 and 1 both show the first filter.
  std::int32_t FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(std::int32_t index) { filterIndex_ = index; }
  QString DefaultExt() const;
  void SetDefaultExt(const QString& ext) { defaultExt_ = stored(ext); }
  QString DefaultFileName() const { return defaultFileName_; }
  void SetDefaultFileName(const QString& name) { defaultFileName_ = name; }
  // FilePath + "/" + the index-th name; empty outside 1 to FileCount.
  QString FullName(int index) const;
  // The index-th name without folder; empty outside 1 to FileCount.
  QString FileName(int index) const;

  // True when the user chose at least one file; a cancel gives False with
  // FileCount 0 and leaves FilePath, InitialDir and FilterIndex as they were.
  // After ShowOpen, InitialDir and FilterIndex hold the user's choice.
  bool ShowOpen();
  bool ShowSave();

  // The stored Filter as the dialog's name filters ("Text (*.txt)"); the
  // list ends at the first empty description or pattern.
  QStringList NameFilters() const;
  // A stored text as the dialog takes it: up to its first NUL.
  static QString Plain(const QString& storedText);

 private:
  static QString stored(const QString& text);
  bool show(bool open);
  static QStringList singleChoice(const QFileDialog& dialog);
  void takeResult(const QStringList& files);

  std::int32_t startupPosition_ = 2;
  QString caption_ = QString(2, QChar(0));
  QString initialDir_ = QString(2, QChar(0));
  QString filter_ = QString(2, QChar(0));
  QString defaultExt_ = QString(2, QChar(0));
  QString defaultFileName_ = QString(2, QChar(0));
  QString filePath_;
  QStringList names_;
  std::int32_t filterIndex_ = 0;
  bool multiSelect_ = false;
  QPointer<QWidget> parent_;
};
