#pragma once
// The memo of one shown page. It holds no memo yet: the post-it memos attach
// here, and the viewer already calls it at every point where a memo is
// loaded, shown, moved, hidden or ended.

#include <QtGlobal>

class QWidget;

namespace viewer {

class CMemo {
 public:
  void InitMemo(qint32 id) { id_ = id; }
  void ShowMemo(QWidget* control) { (void)control; }
  void HideMemo() {}
  void RepositionMemo() {}
  void DeInitMemo() { id_ = 0; }
  qint32 Id() const { return id_; }

 private:
  qint32 id_ = 0;
};

}  // namespace viewer
