#pragma once
// The viewer of the main window while a channel command changes the rows of
// documents (a delete, move, merge or split). When the viewer shows one of
// them, it is emptied before the rows change, so that nothing of the shown
// document (a memo, an edit) is written once the rows are gone; when the
// command is through, whatever its outcome, the list on show has its
// selected item shown, as after the window's own commands: the document as
// it now is, the item that took its place, or nothing.

#include <QList>
#include <QPointer>
#include <cstdint>
#include <functional>

namespace folders {
class MainFolders;
}

namespace ECF {

class ShownDocumentChange {
 public:
  // The rows of the documents ids (head rows and pictures) are about to
  // change.
  explicit ShownDocumentChange(const QList<std::int32_t>& ids);
  // The rows of the documents for which `affected` holds are about to change.
  explicit ShownDocumentChange(const std::function<bool(std::int32_t shown)>& affected);
  ~ShownDocumentChange();
  ShownDocumentChange(const ShownDocumentChange&) = delete;
  ShownDocumentChange& operator=(const ShownDocumentChange&) = delete;

  // The viewer showed one of the documents and was emptied.
  bool emptied() const { return emptied_; }

 private:
  QPointer<folders::MainFolders> folders_;
  bool emptied_ = false;
};

// The document the viewer shows: the strip's head, else the picture on show;
// 0 or -1 when none.
std::int32_t ShownDocumentId(const folders::MainFolders& f);

}  // namespace ECF
