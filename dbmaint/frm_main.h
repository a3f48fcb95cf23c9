#pragma once
// The tool's main window: the sub databases of the open main database above,
// the problem documents below, a splitter between them; the menus open a
// database, check it, reorganise it, inform about and remove problem
// documents. It owns the tool's one CDatabase and the state of the open
// database other parts read.

#include <QMainWindow>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>

#include "dbmaint/c_database.h"

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;

namespace dbmaint {

class frmInformation;

class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
  ~frmMain() override;

  // The database object, made on first use. Operations that run event loops
  // hold their own reference, so closing the window meanwhile cannot take it
  // from under them.
  CDatabase& Database() { return *DatabasePtr(); }
  std::shared_ptr<CDatabase> DatabasePtr();

  std::shared_ptr<CDatabase> m_Database;
  QString m_sDatabaseName;
  std::int16_t m_nVersion = 0;
  bool m_bMissingPdbs = true;
  bool m_bAnalysed = false;
  std::int16_t m_nOleDbErr = 0;

  QTreeWidget* lvPicbases = nullptr;
  QLabel* imgSplitter = nullptr;
  QTreeWidget* lvDocuments = nullptr;
  QLabel* picSplitter = nullptr;

  QMenu* miOptions = nullptr;
  QAction* miExit = nullptr;
  QMenu* miDatabase = nullptr;
  QAction* miOpen = nullptr;
  QMenu* miAnalyse = nullptr;
  QAction* miCheckSub[5] = {};
  QAction* miReorganize = nullptr;
  QMenu* miDocuments = nullptr;
  QAction* miDocumentInfo = nullptr;
  QAction* miRemoveDocs = nullptr;
  QMenu* miHelpMain = nullptr;
  QAction* miAbout = nullptr;

  void UpdateMenus();
  void SetCaption(const QString& sText);
  void EnableLists(bool bBusy);
  // Places the lists and the splitter about the line y (twips).
  void LayoutControls(double nSplitterTop);
  void DrawSplitterBar();
  // The version test through the layer: 5, 4 or 0.
  short GetDatabaseVersion(const QString& sDatabaseName, const QString& sV4Pwd,
                           const QString& sV5Pwd);

  // The Open command after its dialog: the chosen path, or none when the
  // user cancelled.
  void OpenChosen(const std::optional<QString>& path);
  // The open's last step: a renumbering a crash left is settled, then the
  // list, the renumbering, the list again. True when no sub database is
  // missing.
  bool ListSubDatabases();
  // A Check preset: its log line with the date and time, then the check
  // with the window disabled.
  void Check(AnalyseFlags flags, const QString& logLine);
  // Asks, then packs the pictures into as few sub databases as fit.
  void ReorganizeCommand();

  // The window's inner area and the splitter line, in twips.
  double InnerWidthTwips() const;
  double InnerHeightTwips() const;
  double SplitterTopTwips() const;
  QPointer<frmInformation> Information() const { return information_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  void loadTexts();
  void OpenCommand();
  void ShowInformation();
  void RemoveDocuments();
  bool RemoveRow(int position);
  void DocumentsClicked();
  void DocumentsFocused();
  void ShowNotice();
  // One box when the open kept documents of sub database 0 because the log
  // would not take their names: how many, the log's path and the reason.
  void TellDocumentsKept();
  void About();
  double frameTwips() const;

  bool m_bNoticeShown = false;
  bool m_bSplitterMoving = false;
  double gripOffsetTwips_ = 0;
  double splitterTop_ = 0;  // twips
  QPointer<frmInformation> information_;
};

}  // namespace dbmaint
