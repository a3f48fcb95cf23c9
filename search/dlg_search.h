#pragma once
// The search dialog: a simple face with one text of free terms and an
// advanced face with the field criteria. It only collects the criteria and
// says in m_nSearchMode which search was asked for; it also holds what a
// running search shares with the rest of the program: the flag
// m_bIsSearching, the two result lists and the searching window's clip.
// It lives hidden between uses, so every criterion survives to the next
// search.

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>

#include "foundations/field_labels.h"
#include "search/search_criteria.h"
#include "search/search_window.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace folders {
class ListView;
class ListRow;
}  // namespace folders

namespace folders {
class MainFolders;
}

class dlgSearch : public QDialog, public User::CaptionHost, public search::SearchWindow {
  Q_OBJECT
 public:
  // Runs the load steps: user mode, lists, captions, cleared criteria,
  // clip, the simple face, the contents criteria.
  explicit dlgSearch(QWidget* owner = nullptr);
  // Deletes the clip's temporary file.
  ~dlgSearch() override;

  // The captions of lblName, lblPostal and lblNotes: the open database's
  // (bDefaults False, when it has a labels file) or the standard ones.
  void SetSearchDescription(bool& bDefaults) override;

  // The words of the open main database's word list, in order; on failure
  // errorNumber is set (non-zero) with its description. Empty when no
  // database is open.
  using WordSource =
      std::function<QStringList(std::int32_t& errorNumber, QString& errorDescription)>;

  // Refills the word lists and the name list when a main database is open;
  // the edit texts stay. A failure is logged in red and shown as text 536.
  void SetWords(const WordSource& words);
  // Clears the advanced criteria and renews the date range; the simple text
  // stays.
  void DoRefresh();
  // dtFrom and dtTo from the oldest and newest document date of the open
  // database; today without one, or for a database without dates.
  void ResetDtFields();
  // The word and postal-code criteria are for the admin mode only.
  void SetUserMode(bool bAdminMode);
  // The contents criteria (frame, explanation, contents and barcode boxes)
  // work only with the recognition engine ready.
  void EnableContents(bool enabled);
  // Writes the clip to its file in the process's own temporary folder once
  // and opens it in animationRef; before any searching window is loaded
  // there is nothing to open, which is no failure. A clip that cannot be
  // written or read is logged and leaves the animation off.
  void InitAvi();

  // The folder path of Part FindPath and the name of a row, on g_dbMain.
  // FindPath throws dao::DaoError as search::FindPath does; GetMultiPageName
  // logs its failure in red and gives "".
  QString FindPath(std::int32_t id, bool fileSafe, std::int32_t stopId);
  QString GetMultiPageName(std::int32_t id);

  // Switches the inputs and the two lists between a running search (true)
  // and rest (false); at rest the user mode applies again.
  void EnableSearchInputs(bool searching) override;
  // The searching window's clip; each does nothing without one.
  void PlayAnimation() override;
  void PauseAnimation() override;
  void StopAnimation() override;
  QObject* SearchWindowObject() override { return this; }

  // The criteria as the controls hold them now.
  search::SearchCriteria Criteria() const;
  // The advanced search with the controls' criteria, over g_dbMain. The
  // folder of "this folder only" is the command server's in command mode,
  // else the folder shown in the main window.
  void Search();
  // The simple search with txtSimpleSearch's terms, over g_dbMain.
  void SimpleSearch();

  // The buttons' actions, index 0 the advanced face, 1 the simple face.
  void OkButton_Click(int index);
  void CancelButton_Click(int index);
  void HelpButton_Click(int index);
  void RefreshButton_Click();
  void cmdAdvSearch_Click();
  void cmdSimpleSearch_Click();

  // 0 cancelled, 1 advanced search, 2 simple search.
  int m_nSearchMode = 2;
  // m_bIsSearching, lvRealRef and mainFolders: see search::SearchWindow.
  // No criterion changed by the user since the last clearing: the date range
  // is renewed on every activation.
  bool m_bEmptyFields = true;
  QPointer<folders::ListView> lvFakeRef;
  // The searching window's animation; empty until that window was loaded.
  QPointer<QLabel> animationRef;

  std::array<QWidget*, 2> Frame{};  // the advanced and the simple face
  QGroupBox* frameProperties = nullptr;
  QGroupBox* frameContents = nullptr;
  QFrame* frameBtn = nullptr;
  QLabel* lblName = nullptr;
  QComboBox* txtName = nullptr;
  std::array<QLabel*, 4> lblWord{};
  std::array<QComboBox*, 4> txtWord{};
  QLabel* lblPostal = nullptr;
  QLineEdit* txtPostal = nullptr;
  QLabel* lblDateBetween = nullptr;
  QDateEdit* dtFrom = nullptr;
  QLabel* lblTo = nullptr;
  QDateEdit* dtTo = nullptr;
  QLabel* lblNotes = nullptr;
  QPlainTextEdit* txtNotes = nullptr;
  QLabel* lblContents = nullptr;
  QPlainTextEdit* txtOcr = nullptr;
  // The barcode field; usable while the recognition engine is ready.
  QLabel* lblBarcode = nullptr;
  QLineEdit* txtBarcode = nullptr;
  QCheckBox* cbFoldersOnly = nullptr;
  QCheckBox* cbExact = nullptr;
  QCheckBox* cbThisFolderOnly = nullptr;
  QPushButton* cmdSimpleSearch = nullptr;
  QPushButton* RefreshButton = nullptr;
  std::array<QPushButton*, 2> OkButton{};
  std::array<QPushButton*, 2> CancelButton{};
  std::array<QPushButton*, 2> HelpButton{};
  QPushButton* cmdAdvSearch = nullptr;
  QLabel* lblSearch = nullptr;
  QLineEdit* txtSimpleSearch = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void setCaptions();
  void watchUserEdits();
  void setFace(int face);

  bool adminMode_ = false;
  QString aviFile_;  // m_sAviFile
};
