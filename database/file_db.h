#pragma once
// The settings dialog's database file dialog (FileDB): a common-dialog control over
// QFileDialog. Set the properties, call ShowOpen or ShowSave, read
// FileName. With CancelError on, a cancel throws FileDialogCancel (32755).

#include <QString>
#include <cstdint>
#include <stdexcept>

class QWidget;

namespace database {

inline constexpr int kCancelError = 32755;

class FileDialogCancel : public std::runtime_error {
 public:
  FileDialogCancel() : std::runtime_error("Cancel was selected.") {}
  int number() const { return kCancelError; }
};

class DatabaseFileDialog {
 public:
  // Dialog flags as the common dialog knows them.
  static constexpr std::int32_t OFN_OVERWRITEPROMPT = 0x2;
  static constexpr std::int32_t OFN_FILEMUSTEXIST = 0x1000;

  QString InitialDir;
  QString DefaultExt;            // ".dat"
  QString Filter;                // "description|pattern|..."
  std::int32_t FilterIndex = 1;  // 1-based
  QString DialogTitle;
  QString FileName;  // the choice; also the name the dialog starts with
  std::int32_t Flags = 0;
  bool CancelError = false;
  QWidget* Parent = nullptr;

  // True when a file was chosen; a cancel leaves FileName as it was and
  // throws when CancelError is on.
  bool ShowOpen();
  bool ShowSave();

  // The Filter as the dialog's name filters ("Databases (*.dat)").
  QStringList NameFilters() const;

 private:
  bool show(bool open);
};

}  // namespace database
