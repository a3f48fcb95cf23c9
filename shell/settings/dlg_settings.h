#pragma once
// The settings dialog: mail, export, printing, scanner, recognition and page
// cache settings, the open database's predefined search words, and the
// compaction and repair of that database. Constructing it loads it (every
// value read from the settings, missing ones written with their defaults);
// the caller shows it modally and deletes it when it closes.
//
// How it closes: OK and Escape save without asking and hide it; Cancel hides
// it; the close box asks when something differs (Cancel keeps it open).
// Compact and Repair save as OK does, then start their job. The page cache
// fields act at once: Cancel does not undo them.

#include <QDialog>
#include <QHash>
#include <array>
#include <cstdint>

#include "foundations/c_file_dlg.h"
#include "shell/settings/dlg_settings_controls.h"
#include "shell/settings/settings_hooks.h"
#include "shell/settings/settings_rules.h"

// The controls are the dialog's members by their names (SettingsControls).
class dlgSettings : public QDialog, public SettingsControls {
  Q_OBJECT
 public:
  explicit dlgSettings(settings::SettingsHooks hooks = {}, QWidget* owner = nullptr);
  ~dlgSettings() override;

  // Which buttons work, whether the word list is locked, which parts of the
  // recognition and advanced tabs show.
  void UpdateSettingsLayout();
  // Shows the page of the selected tab.
  void ShowSelectedTab();
  // Makes the dialog's help file the application's and gives each control
  // its context id and What's-This text.
  void SetHelpIds();
  // Reads the stored values into the controls.
  void LoadSettings();
  // The device box's dependency on the driver and skip boxes; cache captions.
  void ApplyTwainOptionRules();
  // Writes the values: 6. With bAsk and a difference, the user may refuse:
  // 7 (No) or 2 (Cancel), and nothing is written. 2 also when another
  // program holds the database past the wait for it and the changed word
  // list could not be stored: the user was told, nothing was written, and
  // the dialog stays open with what the user typed.
  int SaveSettings(bool bAsk);
  // The word list from the open database, and the other dialogs refreshed.
  void WordsRead();
  // The word list into the open database, in one transaction. False only
  // when another program holds the database past the wait: the user was
  // told, and the list stays to be stored again.
  bool WordsWrite();
  // Both language lists with the stored languages selected.
  void FillOcrLanguageCombos();
  // Refreshes the database frame's caption (also on every activation).
  void Form_Activate();

  bool WordsChanged() const { return m_bWordsChanged; }
  bool AdvancedShown() const { return m_bAdvancedShown; }
  // The What's-This context id of a control (0: none).
  static int HelpContextId(const QWidget* control);

  // The hidden file dialog of the database operations.
  CFileDlg FileDB;
  // The page cache as the dialog left it (the hooked values, or its own).
  std::int32_t CacheSize() const { return *cacheSize_; }
  bool CacheEnabled() const { return *cacheEnabled_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 public slots:
  // Cancel's behaviour: hides without saving.
  void reject() override;

 private:
  // The controls, and their signals to the handlers below.
  void CreateControls();
  void Form_Load();
  void TabStrip1_Click();
  void LoadCacheSize();
  void Check_Click();
  void CheckCache_Click(int index);
  void CheckPrint_Click(int index);
  void txtCachePages_Change(int index);
  void cmdDefaults_Click();
  void cmdDisplayAdv_Click();
  // Saves and closes; false when the dialog stays open (SaveSettings).
  bool cmdOk_Click();
  void cmdCancel_Click();
  void cbCompress_Click();
  void cbRepair_Click();
  void cbSearchWords_Click();
  void CompactOrRepair(int mode);
  // Keys the dialog sees before its controls; true when consumed.
  bool PreviewKey(QKeyEvent* event);
  bool FilterCacheKey(QKeyEvent* event);
  void NoteKeywordsKey(const QKeyEvent* event);
  settings::ComparedSettings ShownSettings() const;
  bool DatabaseReadOnly() const;
  bool OcrAvailable() const;

  settings::SettingsHooks hooks_;
  std::int32_t ownCacheSize_ = settings::kDefaultCacheSize;
  bool ownCacheEnabled_ = true;
  std::int32_t* cacheSize_ = &ownCacheSize_;
  bool* cacheEnabled_ = &ownCacheEnabled_;
  bool m_bWordsChanged = false;
  bool saving_ = false;  // cmdOk_Click runs: it may wait for the database
  bool m_bAdvancedShown = false;
  bool loaded_ = false;
  QHash<int, QString> helpTexts_;
};
