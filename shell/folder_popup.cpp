#include "shell/folder_popup.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <exception>

#include "folders/item_keys.h"
#include "folders/view_keys.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "shell/held_words_kept.h"

namespace shell {

FolderPopup::FolderPopup(FolderPopupHooks hooks, QObject* parent)
    : QObject(parent), h_(std::move(hooks)) {
  if (h_.tvFolders) h_.tvFolders->viewport()->installEventFilter(this);
}

FolderPopup::~FolderPopup() = default;

QTreeWidgetItem* FolderPopup::NodeForPress(const QPoint& pos) const {
  QTreeWidget* tv = h_.tvFolders;
  if (!tv) return nullptr;
  if (QTreeWidgetItem* node = tv->itemAt(pos)) return node;
  // Left of a deep node the row is empty: probe along it by indentation.
  const int step = qMax(1, tv->indentation());
  for (int x = 16; x < tv->viewport()->width(); x += step)
    if (QTreeWidgetItem* node = tv->itemAt(QPoint(x, pos.y()))) return node;
  return nullptr;
}

bool FolderPopup::RightPress(const QPoint& pos) {
  QTreeWidgetItem* node = NodeForPress(pos);
  QMenu* menu = h_.menu ? h_.menu() : nullptr;
  if (!node || !menu) return false;
  marked_ = folders::KeyOf(node);
  // The press gives the tree the focus, as a left press does: commands of
  // the menu act on the tree.
  h_.tvFolders->setFocus(Qt::MouseFocusReason);
  const auto item = [this](const char* name) {
    return h_.item ? h_.item(QString::fromLatin1(name)) : nullptr;
  };
  if (QAction* del = item("piDeleteFolder")) del->setEnabled(marked_ != folders::kRootKey);
  QAction* open = item("piOpenFolder");
  menu->setDefaultAction(open && open->isVisible() ? open : nullptr);
  const QPoint global = h_.tvFolders->viewport()->mapToGlobal(pos);
  if (h_.popUp)
    h_.popUp(menu, global);
  else
    menu->exec(global);
  marked_.clear();
  return true;
}

QString FolderPopup::NotDoneText(const QString& itemName) {
  struct Words {
    const char* item;
    std::int32_t id;
    const char* text;
  };
  static const Words words[] = {
      {"piSearch", 428, "An error occurred while searching."},
      {"piNewFolder", 681, "An error occurred while creating the folder."},
      {"piMoveFolder", 687, "An error occurred while moving the document(s)."},
      {"piDeleteFolder", 671, "An error occurred while deleting data."},
      {"piFolderProperties", 678, "An error occurred while changing the data."},
  };
  for (const Words& w : words)
    if (itemName == QLatin1String(w.item))
      return Lanuage::GetText(w.id, QString::fromLatin1(w.text));
  // Open, and any item without a step of its own: the folder's load.
  return Lanuage::GetText(698, QStringLiteral("An error occurred while loading the database."));
}

bool FolderPopup::Opening(const QString& itemName) {
  if (marked_.isEmpty() || !h_.tvFolders) return false;
  const QString key = marked_;
  QTreeWidgetItem* node = folders::KeysOf(h_.tvFolders).find(key);
  marked_.clear();
  if (!node) return false;
  bool held = false;
  {
    // The load's own words would name a step the user did not ask for.
    const HeldWordsKept kept;
    h_.tvFolders->setCurrentItem(node);
    if (h_.nodeClick) h_.nodeClick(node);
    held = kept.met();
  }
  // A folder another program deleted left the tree when it was opened: the
  // command has nothing to act on, least of all the folder selected now.
  if (!folders::KeysOf(h_.tvFolders).find(key)) return false;
  // Where the folder could not be opened (another program's hold, a failed
  // read) the list still shows another one: the command stops rather than
  // act on that.
  const bool shown = !h_.shownFolderKey || h_.shownFolderKey() == key;
  if (held) {
    User::WriteLog(QStringLiteral("The folder %1 could not be opened for '%2'").arg(key, itemName),
                   true, LOG_ERROR);
    User::ShowDatabaseInUse(NotDoneText(itemName));
    return false;
  }
  if (!shown) return false;
  // The focus may have left the tree meanwhile (the menu closing, another
  // window activated while the folder loaded): the command still acts on the
  // folder chosen, never on the document list.
  if (h_.treeActs) h_.treeActs();
  return true;
}

bool FolderPopup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && h_.tvFolders &&
      watched == h_.tvFolders->viewport()) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::RightButton) {
      try {
        return RightPress(press->position().toPoint());
      } catch (const std::exception& e) {
        User::WriteLog(QStringLiteral("Folder pop-up: ") + QString::fromLocal8Bit(e.what()), true,
                       LOG_ERROR);
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace shell
