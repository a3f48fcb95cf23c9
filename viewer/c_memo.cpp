/*
 * Carries the memo of one page between its stored row and a floating control. InitMemo fills the
 * members from the row, or from the kept copy of a failed save; ShowMemo pushes them into the
 * control; HideMemo reads them back, saves them if changed and lets the control go. NewMemo sits
 * on top of these and either starts a memo or toggles the one there. While a control is attached
 * it holds the newer state, so its change flag and values must be taken over before it is reset.
 * Kept copies live in the context, shared by the memos that were given the same one.
 */
#include "viewer/c_memo.h"

#include <QWidget>
#include <algorithm>

#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/memo/vm_memo_ctl.h"
#include "viewer/viewer_math.h"

namespace viewer {

namespace {
constexpr std::uint32_t kMemoBack = 0x88FFFF;  // RGB 255, 255, 136 as 0x00BBGGRR
constexpr double kPercentScale = 10000;

// A stored percentage times 10000, kept on the page.
double percentFromRow(const QVariant& v) {
  // A stored 253300 gives 25.33 percent. Null gives 0, and a value beyond either end is pulled
  // back to 0 or 100.
  return std::clamp(v.toDouble() / kPercentScale, 0.0, 100.0);
}
}  // namespace

CMemo::CMemo(std::shared_ptr<const MemoContext> context) : context_(std::move(context)) {}

CMemo::~CMemo() {
  try {
    HideMemo();
    // Tested after HideMemo, whose read-back brings in what was typed, so a text the user has just
    // emptied counts here. After DeInitMemo the id is 0 and no row is touched.
    if (m_sText.isEmpty() && m_nId != 0 && !readOnly()) RemoveMemo(m_nId);
  } catch (...) {
    // Ending a memo never fails its owner.
  }
  // HideMemo returns early when there is no memo or no id, as after DeInitMemo, and then leaves
  // the control attached. The QPointer is already null if the parent widget destroyed the control
  // first.
  if (m_oCtl) delete m_oCtl.data();
}

// Asked for anew on each use, so a database closed or replaced since the last call is noticed.
dao::Database* CMemo::database() const {
  dao::Database* db = context_ && context_->mainDatabase ? context_->mainDatabase() : nullptr;
  return db && db->isOpen() ? db : nullptr;
}

bool CMemo::readOnly() const {
  return ReaderEdition || (context_ && context_->readOnly && context_->readOnly());
}

memo::VmMemoCtl* CMemo::Control() const { return m_oCtl.data(); }

bool CMemo::Changed() const { return m_bChanged || (m_oCtl && m_oCtl->MemoChanged()); }

void CMemo::noteControlChange() {
  if (m_oCtl && m_oCtl->MemoChanged()) m_bChanged = true;
}

// Leaves m_bExpanded alone on purpose of order: NewMemo sets it to the toggled state before
// ShowMemo, which may read back once more and would otherwise undo the toggle. HideMemo fetches
// the state separately.
void CMemo::readBack() {
  if (!m_oCtl) return;
  m_dX = m_oCtl->MemoLeftPercent();
  m_dY = m_oCtl->MemoTopPercent();
  m_nWidth = m_oCtl->MemoWidth();
  m_nHeight = m_oCtl->MemoHeight();
  m_sText = m_oCtl->MemoGetText();
}

bool CMemo::Expanded() const {
  if (!m_bHasMemo) return false;
  return m_oCtl ? m_oCtl->MemoExpanded() : m_bExpanded;
}

void CMemo::setExpanded(bool bExpanded) {
  if (!m_bHasMemo) return;
  if (m_oCtl) m_oCtl->MemoSetExpanded(bExpanded);
  m_bExpanded = bExpanded;
}

void CMemo::RepositionMemo() {
  if (m_bHasMemo && m_oCtl) m_oCtl->MemoReposition();
}

bool CMemo::PointInUnexpandedRect(int x, int y) { return x >= 10 && x <= 22 && y >= 1 && y <= 31; }

bool CMemo::RemoveMemo(qint32 nId) {
  dao::Database* db = database();
  if (!db) return false;
  try {
    return db->execute(QStringLiteral("DELETE FROM MEMOS WHERE ID = ?1"), {nId}) == 1;
  } catch (const dao::DaoError&) {
    return false;
  }
}

UnsavedMemos* CMemo::unsaved() const { return context_ ? context_->unsaved.get() : nullptr; }

// The entry stays in the map after it is taken; HideMemo erases it once a save has succeeded, so a
// second failure loses nothing.
bool CMemo::takeUnsaved(qint32 nId) {
  UnsavedMemos* kept = unsaved();
  if (!kept) return false;
  const auto it = kept->find({m_sDatabase, nId});
  if (it == kept->end()) return false;
  const MemoData& m = it->second;
  m_nId = nId;
  m_dX = m.x;
  m_dY = m.y;
  m_nWidth = m.width;
  m_nHeight = m.height;
  m_sText = m.text;
  m_bExpanded = m.expanded;
  // Still to be saved: the next hide tries again.
  m_bChanged = true;
  m_bHasMemo = true;
  return true;
}

void CMemo::keepUnsaved() {
  if (UnsavedMemos* kept = unsaved())
    (*kept)[{m_sDatabase, m_nId}] = MemoData{m_dX, m_dY, m_nWidth, m_nHeight, m_bExpanded, m_sText};
}

// False stands alike for no open database, no row, an empty text and a failed read. The id and
// content members then keep their former values, which is why NewMemo sets the id itself.
bool CMemo::InitMemo(qint32 nId) {
  m_bHasMemo = false;
  dao::Database* db = database();
  if (!db) return false;
  // Needed before takeUnsaved, which looks the memo up under this name; save compares against it
  // later.
  m_sDatabase = db->name();
  // A memo whose save failed is shown as the user left it, not as stored.
  if (takeUnsaved(nId)) return true;
  try {
    dao::Recordset rs = db->openRecordset(QStringLiteral("SELECT * FROM MEMOS WHERE ID = ?1"), {nId});
    if (rs.eof()) return false;
    const QVariant text = rs.value(QStringLiteral("MEMOTEXT"));
    if (text.isNull() || text.toString().isEmpty()) return false;
    m_nId = nId;
    m_dX = percentFromRow(rs.value(QStringLiteral("X")));
    m_dY = percentFromRow(rs.value(QStringLiteral("Y")));
    m_nWidth = rs.value(QStringLiteral("WIDTH")).toInt();
    m_nHeight = rs.value(QStringLiteral("HEIGHT")).toInt();
    m_sText = text.toString();
    m_bExpanded = rs.value(QStringLiteral("EXPANDED")).toBool();
    m_bChanged = false;
    m_bHasMemo = true;
    return true;
  } catch (const dao::DaoError&) {
    return false;
  }
}

// Drops the memo without saving: changes not yet written are gone unless HideMemo ran first. The
// control is only made invisible and stays attached for a later ShowMemo.
void CMemo::DeInitMemo() {
  m_nId = 0;
  m_bHasMemo = false;
  m_bChanged = false;
  if (m_oCtl) m_oCtl->MemoSetVisible(false);
}

bool CMemo::NewMemo(qint32 nId, QWidget* lRef, const QString& sText, int nAbsLeft, int nAbsTop,
                    int nWidth, int nHeight, std::optional<bool> bExpanded) {
  if (nId != m_nId) {
    // The memo shown so far belongs to another row: it is saved first.
    HideMemo();
    InitMemo(nId);
    m_nId = nId;
  } else if (!m_oCtl) {
    if (!m_bHasMemo) InitMemo(nId);
  } else {
    noteControlChange();
    readBack();
  }
  if (m_bHasMemo) {
    m_bExpanded = m_oCtl ? !m_oCtl->MemoExpanded() : !m_bExpanded;
  } else {
    const int w = lRef ? lRef->width() : 0;
    const int h = lRef ? lRef->height() : 0;
    // 200 pixels into a page 800 wide gives 25 percent. A page without width or height gives 0
    // instead of a division by zero.
    m_dX = w > 0 ? double(nAbsLeft) / w * 100 : 0;
    m_dY = h > 0 ? double(nAbsTop) / h * 100 : 0;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_sText = sText;
    m_bExpanded = bExpanded.value_or(true);
    m_bHasMemo = true;
  }
  return ShowMemo(lRef);
}

bool CMemo::ShowMemo(QWidget* lRef) {
  if (!m_bHasMemo || !lRef) return false;
  if (!m_oCtl) {
    m_oCtl = new memo::VmMemoCtl(lRef);
  } else {
    // What the user did so far must survive the reset below.
    if (m_oCtl->MemoChanged()) {
      m_bChanged = true;
      readBack();
    }
  }
  memo::VmMemoCtl& c = *m_oCtl;
  c.MemoReset();
  c.MemoSetParent(lRef);
  c.MemoPlace(true, m_dX, m_dY);
  // 10 and 1 are also the left and top edges that PointInUnexpandedRect tests, so both places must
  // change together.
  c.MemoPlace(false, 10, 1);
  c.MemoSetSize(m_nWidth, m_nHeight);
  c.MemoSetExpanded(m_bExpanded);
  c.MemoPutText(m_sText);
  c.MemoRefresh();
  c.MemoSetBackColour(kMemoBack);
  c.MemoSetReadOnly(readOnly());
  c.MemoSetVisible(true);
  return false;
}

bool CMemo::save() {
  dao::Database* db = database();
  // IDs repeat between databases. If another one was opened since the memo was loaded, writing
  // would hit a foreign row, so this counts as a failed save and the memo is kept under its own
  // database's name.
  if (!db || db->name() != m_sDatabase) return false;
  try {
    dao::Recordset rs = db->openRecordset(QStringLiteral("SELECT * FROM MEMOS WHERE ID = ?1"), {m_nId});
    if (rs.eof()) {
      rs.addNew();
      rs.setValue(QStringLiteral("ID"), m_nId);
    } else {
      rs.edit();
    }
    // The reverse of percentFromRow: 25.33 percent is stored as 253300.
    rs.setValue(QStringLiteral("X"), roundEven(m_dX * kPercentScale));
    rs.setValue(QStringLiteral("Y"), roundEven(m_dY * kPercentScale));
    rs.setValue(QStringLiteral("WIDTH"), m_nWidth);
    rs.setValue(QStringLiteral("HEIGHT"), m_nHeight);
    rs.setValue(QStringLiteral("EXPANDED"), m_bExpanded);
    rs.setValue(QStringLiteral("MEMOTEXT"), m_sText);
    rs.update();
    return true;
  } catch (const dao::DaoError&) {
    return false;
  }
}

bool CMemo::HideMemo() {
  if (!m_oCtl || !m_bHasMemo || m_nId == 0) return true;
  // A read-only memo is never written: nothing of it can have changed.
  if ((m_oCtl->MemoChanged() || m_bChanged) && !readOnly()) {
    readBack();
    m_bExpanded = m_oCtl->MemoExpanded();
    if (save()) {
      m_bChanged = false;
      if (UnsavedMemos* kept = unsaved()) kept->erase({m_sDatabase, m_nId});
    } else {
      // The page goes, its memo must not: kept for the next try, and said.
      keepUnsaved();
      User::WriteLog(QStringLiteral("The memo of [%1] was not saved").arg(m_nId), true, LOG_ERROR);
      User::ShowWarning(QStringLiteral(
          "The memo was not saved. Its text is kept: it shows when the page is shown again and "
          "is saved when the page is left."));
    }
  }
  memo::VmMemoCtl* c = m_oCtl.data();
  // Detached before it is hidden, so a call arriving meanwhile finds no control. Deletion waits
  // for the event loop, as the control may still be handling an event further up the stack.
  m_oCtl = nullptr;
  c->MemoSetVisible(false);
  c->deleteLater();
  return true;
}

}  // namespace viewer
