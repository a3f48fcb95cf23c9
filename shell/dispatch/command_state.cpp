/*
 * Turns the current focus, selection, database and image into enabled and visible states of menu
 * items, toolbar buttons and bands. SetState gathers the inputs, passes them to ComputeState and
 * has ApplyState carry out the resulting assignments in order. Sources and assignments run through
 * step, so one that throws costs only its own result. The two focus flags outlive a call: Gather
 * changes them when the list or the tree has the focus and otherwise reuses their last values.
 */
#include "shell/dispatch/command_state.h"
#include "folders/list_view.h"

#include <QAction>
#include <QTreeWidget>
#include <QWidget>
#include <exception>

#include "folders/item_keys.h"
#include "foundations/file_operations.h"
#include "platform/imaging/imaging_control.h"
#include "shell/bars/main_toolbars.h"
#include "shell/menus/main_menus.h"
#include "viewer/main_viewer.h"

namespace shell {
namespace {

template <typename F>
void step(F&& f) {
  try {
    f();
  } catch (...) {
    // A step that fails is skipped; the others still run.
  }
}

// Gives "absent" both for a source that was never set and for one that throws, since the value is
// replaced only after the call has returned.
template <typename T>
T read(const std::function<T()>& source, T absent = T()) {
  if (!source) return absent;
  T value = absent;
  step([&] { value = source(); });
  return value;
}

// Page numbers start at 1 and control indexes at 0. With a PageTable of 4 entries, pages 1 to 3
// are accepted, while 0 and 4 give null. The result can also be null for an empty control slot, so
// callers must check it.
const imaging::ImagingControl* shownControl(const viewer::MainViewer& v) {
  if (!v.m_bMultiPageView) return v.lMain;
  const int index = v.CurrentPageIndex;
  if (index < 1 || index >= int(v.PageTable.size())) return nullptr;
  const int control = v.PageTable[index].nControlIndex;
  if (control < 0 || control >= int(v.lPage.size())) return nullptr;
  return v.lPage[control].data();
}

}  // namespace

bool ShownImage(const viewer::MainViewer& viewer) {
  const imaging::ImagingControl* control = shownControl(viewer);
  return control != nullptr && control->ImgHandle() != 0;
}

bool ShownRegion(const viewer::MainViewer& viewer) {
  const imaging::ImagingControl* control = shownControl(viewer);
  // ShownImage comes first because it rejects a null control; the && then keeps the call on the
  // right from using one.
  return ShownImage(viewer) && control->ImgRegionExists();
}

CommandState::CommandState(CommandStateSources sources, MainMenus* menus, MainToolbars* toolbars)
    : s_(std::move(sources)), menus_(menus), toolbars_(toolbars) {}

StateInputs CommandState::Gather() {
  StateInputs in;
  in.readerEdition = s_.readerEdition;
  in.commandMode = read(s_.EcfMode);
  // The reader edition counts as read-only whatever the database says.
  in.readOnly = read(s_.ReadOnlyDatabase) || s_.readerEdition;
  step([&] {
    const QString path = read(s_.OpenDatabase);
    // A path alone is not enough: if the file has been removed, the database counts as not open.
    in.open = !path.isEmpty() && FileOperations::FileExists(path);
  });
  // A read-only database counts as having no sub-database, even when a path to one is set.
  in.noSubDatabase = read(s_.OpenSubDatabase).isEmpty() || in.readOnly;

  folders::ListView* list = read(s_.ActiveList, static_cast<folders::ListView*>(nullptr));
  // This is the window's own focus child, which Qt remembers while the window is inactive. With
  // none, both flags keep their values.
  QWidget* focus = s_.window ? s_.window->focusWidget() : nullptr;
  if (focus != nullptr) {
    if (list != nullptr && focus == list) {
      m_bTreeHasFocus = false;
      m_bListHasFocus = true;
      in.active = true;
      in.listActive = true;
    } else if (s_.tvFolders && focus == s_.tvFolders) {
      m_bTreeHasFocus = true;
      m_bListHasFocus = false;
      in.active = false;
      // The root is known by its key: a folder named like the database is
      // an ordinary folder.
      const QList<QTreeWidgetItem*> nodes = s_.tvFolders->selectedItems();
      step([&] {
        in.rootSelected =
            !nodes.isEmpty() && s_.KeyOf && s_.KeyOf(nodes.first()) == folders::kRootKey;
      });
    } else {
      // The viewport counts as active and other widgets do not; neither changes the list and tree
      // flags.
      in.active = s_.picViewPort && focus == s_.picViewPort;
    }
  }
  // Taken from the kept flag, not from the present focus: after a move from the tree to the
  // viewport it is still true.
  in.treeFocus = m_bTreeHasFocus;

  in.image = read(s_.Image);
  in.region = in.image && read(s_.Region);
  in.several = read(s_.MultiSelection);
  if (list != nullptr) {
    in.listItem = !list->selectedItems().isEmpty();
    in.count = list->topLevelItemCount();
  }
  in.treeNode = s_.tvFolders && !s_.tvFolders->selectedItems().isEmpty();
  // Own Visible flags: a hidden window in command mode still has its lists.
  in.listsShown = (s_.lvFolders && !s_.lvFolders->isHidden()) ||
                  (s_.lvSearchResults && !s_.lvSearchResults->isHidden()) ||
                  (s_.window && s_.window->isHidden());
  return in;
}

// An unset switch counts as enabled. If Gather throws, the default inputs are applied instead, so
// the controls are still updated.
void CommandState::SetState() {
  if (!read(s_.SetStateEnabled, true)) return;
  StateInputs in;
  step([&] { in = Gather(); });
  ApplyState(ComputeState(in), menus_, toolbars_);
}

void ApplyState(const std::vector<StateAssignment>& assignments, MainMenus* menus,
                MainToolbars* toolbars) {
  for (const StateAssignment& a : assignments) {
    // Each assignment is a lambda of its own, so "return" ends that assignment and not the loop.
    step([&] {
      switch (a.target) {
        case StateAssignment::MenuItem: {
          QAction* item = menus != nullptr ? menus->Item(a.name) : nullptr;
          if (item == nullptr) return;
          if (a.property == StateAssignment::Enabled) {
            item->setEnabled(a.value);
          } else {
            item->setVisible(a.value);
          }
          return;
        }
        case StateAssignment::Button: {
          ToolbarButton* button =
              toolbars != nullptr ? toolbars->GetToolbarButton(a.tag, a.toolbar) : nullptr;
          if (button != nullptr) button->SetEnabled(a.value);
          return;
        }
        case StateAssignment::ToolbarButtons: {
          Toolbar* bar = toolbars != nullptr ? toolbars->Toolbar(a.toolbar) : nullptr;
          if (bar == nullptr) return;
          // Buttons are counted from 1. The inner step lets the remaining buttons be set when one
          // of them fails.
          for (int p = 1; p <= bar->ButtonCount(); ++p)
            step([&] { bar->Buttons(p).SetEnabled(a.value); });
          return;
        }
        case StateAssignment::Band:
          // Here the toolbar field is a band number; one beyond the existing bands is passed over.
          if (toolbars != nullptr && a.toolbar <= toolbars->CoolBar()->BandCount())
            toolbars->CoolBar()->SetBandVisible(a.toolbar, a.value);
          return;
      }
    });
  }
}

}  // namespace shell
