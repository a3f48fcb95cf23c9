#pragma once
// The memo of one shown page: one row of the main database's Memos table,
// keyed by the page's Folders ID, shown through a memo control floating over
// the page control. A row whose text is empty or Null is no memo.
//
// A row is written only by HideMemo, and only when the memo was changed: by
// the control (moved, sized, typed) or, remembered here, before a read-back
// or a new set-up reset the control's own flag. Ending a CMemo hides it and
// deletes the row of an empty text. A failed load is no memo. A failed save
// is said (a red line and a warning) and its memo kept in the viewer's
// context: the page shows the kept memo when it is shown again, and the
// next hide tries to save it once more.
// User-interface thread only.

#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace dao {
class Database;
}
namespace memo {
class VmMemoCtl;
}

namespace viewer {

// A memo as it is stored: position in percent of the page, size, state, text.
struct MemoData {
  double x = 0;
  double y = 0;
  qint32 width = 0;
  qint32 height = 0;
  bool expanded = false;
  QString text;
};

// Memos whose save failed, by main database path and Folders ID, until a
// save succeeds.
using UnsavedMemos = std::map<std::pair<QString, qint32>, MemoData>;

// What every memo of a viewer reaches: the open main database, whether
// memos are read-only (reader build or read-only database), and the memos
// not saved yet.
struct MemoContext {
  std::function<dao::Database*()> mainDatabase;
  std::function<bool()> readOnly;
  std::shared_ptr<UnsavedMemos> unsaved = std::make_shared<UnsavedMemos>();
};

class CMemo {
 public:
  explicit CMemo(std::shared_ptr<const MemoContext> context = nullptr);
  ~CMemo();
  CMemo(const CMemo&) = delete;
  CMemo& operator=(const CMemo&) = delete;

  bool Expanded() const;
  void setExpanded(bool bExpanded);
  bool HasMemo() const { return m_bHasMemo; }
  void RepositionMemo();
  // The collapsed icon, in whole pixels of the page control.
  static bool PointInUnexpandedRect(int x, int y);
  // Deletes the row; True when exactly one row went.
  bool RemoveMemo(qint32 nId);
  bool InitMemo(qint32 nId);
  void DeInitMemo();
  // Places a new memo on lRef (positions in pixels of lRef) or toggles the
  // existing one between expanded and collapsed.
  bool NewMemo(qint32 nId, QWidget* lRef, const QString& sText, int nAbsLeft, int nAbsTop,
               int nWidth, int nHeight, std::optional<bool> bExpanded = std::nullopt);
  // Always False.
  bool ShowMemo(QWidget* lRef);
  // Saves a changed memo and removes its control. Always True; a failed
  // save is logged, shown and kept for the next try.
  bool HideMemo();

  qint32 Id() const { return m_nId; }
  // The attached control, null while the memo is not shown.
  memo::VmMemoCtl* Control() const;
  // Changed since it was loaded or last saved.
  bool Changed() const;

 private:
  dao::Database* database() const;
  bool readOnly() const;
  void noteControlChange();
  void readBack();
  bool save();
  // The kept memo of a failed save for nId, taken as this memo's content.
  bool takeUnsaved(qint32 nId);
  void keepUnsaved();
  UnsavedMemos* unsaved() const;

  std::shared_ptr<const MemoContext> context_;
  bool m_bHasMemo = false;
  QPointer<memo::VmMemoCtl> m_oCtl;
  qint32 m_nId = 0;
  double m_dX = 0;
  double m_dY = 0;
  qint32 m_nWidth = 0;
  qint32 m_nHeight = 0;
  QString m_sText;
  bool m_bExpanded = false;
  // The main database the memo was read from or written to last.
  QString m_sDatabase;
  // The control reported a change that a read-back or set-up then cleared.
  bool m_bChanged = false;
};

}  // namespace viewer
