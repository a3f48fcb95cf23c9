/*
 * Turns a snapshot of the window into an ordered list of Enabled and Visible assignments, without
 * touching a widget. ComputeState works each rule out into a local, appends it through Out, and
 * later hands the same locals to the toolbar buttons, so that a button agrees with its menu item.
 * An item may be assigned more than once; the order of the list then decides, and the two lookup
 * functions return the last value for that reason.
 */
#include "shell/dispatch/state_rules.h"

namespace shell {
namespace {

// Keeps only a reference, so the vector must outlive it. The order of calls becomes the order of
// the list.
class Out {
 public:
  explicit Out(std::vector<StateAssignment>& v) : v_(v) {}
  void item(const char* name, bool value) {
    v_.push_back({StateAssignment::MenuItem, QString::fromLatin1(name), 0, 0,
                  StateAssignment::Enabled, value});
  }
  void shown(const char* name, bool value) {
    v_.push_back({StateAssignment::MenuItem, QString::fromLatin1(name), 0, 0,
                  StateAssignment::Visible, value});
  }
  void button(int tag, int toolbar, bool value) {
    v_.push_back({StateAssignment::Button, {}, tag, toolbar, StateAssignment::Enabled, value});
  }
  // One entry stands for the whole toolbar and carries no usable tag, so AssignedButton does not
  // find it.
  void toolbar(int toolbar, bool value) {
    v_.push_back(
        {StateAssignment::ToolbarButtons, {}, 0, toolbar, StateAssignment::Enabled, value});
  }
  // The band number travels in the `toolbar` field, as the struct has no field of its own for it.
  void band(int band, bool visible) {
    v_.push_back({StateAssignment::Band, {}, 0, band, StateAssignment::Visible, visible});
  }

 private:
  std::vector<StateAssignment>& v_;
};

}  // namespace

std::vector<StateAssignment> ComputeState(const StateInputs& in) {
  std::vector<StateAssignment> v;
  Out out(v);
  const bool open = in.open;
  const bool ro = in.readOnly;

  const bool miStart = open && !ro;  // 1
  out.item("miStart", miStart);
  // 2; the reader never offers a new database.
  out.shown("miNewDB", !in.commandMode && !in.readerEdition);
  // miCreateFolder gets its Visible value here and its Enabled value in rule 16; the two are
  // separate properties and do not override each other.
  for (const char* name : {"miOpenDB", "miCreateFolder", "miUpdate", "miSep10"})
    out.shown(name, !in.commandMode);
  out.shown("miSep11", !(in.readerEdition || in.commandMode));  // 3
  const bool miImport = miStart;                                // 4
  out.item("miImport", miImport);
  const bool miSearch = open;  // 5
  out.item("miSearch", miSearch);
  // A single selected list item is not enough here: without a tree node, an image or a multiple
  // selection the item stays off.
  const bool miOcr = open && !ro && (in.treeNode || in.image || in.several);  // 6
  out.item("miOcr", miOcr);
  out.item("miPostIt", open && !ro && in.image);      // 7
  bool miMail = (in.listItem || in.several) && open;  // 8
  out.item("miMail", miMail);
  bool miSave = false;  // 9
  // With the tree focused, miMail can be in the list twice: an open database with a selected list
  // item gives true above, then false here. The local is reset as well, because button 3 is fed
  // from it further down.
  if (in.treeFocus) {
    miMail = false;
    out.item("miSave", false);
    out.item("miMail", false);
  } else {
    miSave = (in.listItem || in.several) && open;
    out.item("miSave", miSave);
  }
  const bool miPrint = !in.treeFocus && (in.image || in.several) && open;  // 10
  out.item("miPrint", miPrint);
  out.item("miSettings", true);  // 11
  if (!in.commandMode) out.item("miExit", true);
  const bool miMailSel = open && in.region;  // 12
  out.item("miMailSel", miMailSel);
  const bool miPrintSel = miMailSel;  // 13
  out.item("miPrintSel", miPrintSel);
  out.item("miZoomSel", miMailSel);
  const bool miOcrSel = !ro && miMailSel;  // 14
  out.item("miOcrSel", miOcrSel);
  out.item("miCopySel", miOcrSel);
  const bool miCrop = !in.noSubDatabase && miMailSel;  // 15
  out.item("miCrop", miCrop);
  const bool miCreateFolder = open && !ro;  // 16
  out.item("miCreateFolder", miCreateFolder);
  // Asks for a writable database but not for a sub database, unlike rule 21.
  const bool miCopy = open && !ro && in.image;  // 18
  out.item("miCopy", miCopy);
  // A selected item is not required: two items in the active list with none selected still enable
  // it. Read-only does not matter either.
  const bool miEdit =
      open && ((in.count != 0 && !in.several && in.active) || (in.treeNode && in.treeFocus));  // 19
  out.item("miEdit", miEdit);
  // The list active with nothing selected (an empty list, or the entries
  // another program's changes took away) has nothing to delete; nor has
  // the viewport when it shows nothing and the list has nothing selected
  // (the empty folder a refused import moved the list to).
  const bool deletable = in.active && (in.listItem || (!in.listActive && in.image));
  // Nor has either anything to move then; a folder moves from the tree.
  const bool miMove = open && !in.noSubDatabase && (!in.active || deletable || in.several);  // 17
  // For an active list with nothing selected, `deletable` and `several` are both false, so the
  // move is off.
  out.item("miMove", miMove);
  const bool miDelete =
      open && !in.noSubDatabase && (deletable || (in.treeFocus && !in.rootSelected));  // 20
  out.item("miDelete", miDelete);
  const bool mi180 = open && in.image && !in.noSubDatabase;  // 21
  out.item("mi180", mi180);
  for (const char* name : {"miInvert", "miDespeckle", "miSharpen"}) out.item(name, mi180);  // 22
  // The position in the list plays no part, so miPrevious and miNext are on even with a single
  // item.
  const bool miFirst = in.count > 0 && open && in.listsShown;                               // 23
  out.item("miFirst", miFirst);
  for (const char* name : {"miPrevious", "miNext", "miLast"}) out.item(name, miFirst);  // 24

  out.button(11, 0, miStart);         // 25
  out.button(29, 0, miImport);        // 26
  out.button(5, 0, true);             // 27
  out.button(1, 0, miOcr);            // 28
  out.button(2, 0, miPrint);          // 29
  out.button(3, 0, miMail);           // 30
  out.button(4, 0, miSave);           // 31
  out.button(9, 0, miSearch);         // 32
  out.button(10, 0, miCreateFolder);  // 33
  out.button(6, 1, miMove);           // 34
  out.button(16, 1, miCopy);          // 35
  out.button(34, 0, miCopy);          // 36
  out.button(7, 1, miEdit);           // 37
  out.button(8, 1, miDelete);         // 38
  out.band(4, !in.readerEdition);     // 39
  out.toolbar(3, mi180);              // 40
  out.button(28, 2, miMailSel);       // 41
  out.button(26, 2, miPrintSel);      // 42
  out.button(25, 2, miOcrSel);        // 43
  out.button(18, 2, miMailSel);       // 44
  out.button(17, 2, miCrop);          // 45
  out.button(27, 2, miOcrSel);        // 46
  out.toolbar(5, miFirst);            // 47
  return v;
}

// Runs to the end instead of stopping at the first match, so a later assignment wins. An empty
// result means never assigned, which differs from false: miExit in command mode is such a case.
std::optional<bool> AssignedItem(const std::vector<StateAssignment>& result, const QString& name,
                                 StateAssignment::Property property) {
  std::optional<bool> value;
  for (const StateAssignment& a : result)
    if (a.target == StateAssignment::MenuItem && a.name == name && a.property == property)
      value = a.value;
  return value;
}

// The property is not compared, because Out::button writes Enabled only.
std::optional<bool> AssignedButton(const std::vector<StateAssignment>& result, int tag,
                                   int toolbar) {
  std::optional<bool> value;
  for (const StateAssignment& a : result)
    if (a.target == StateAssignment::Button && a.tag == tag && a.toolbar == toolbar)
      value = a.value;
  return value;
}

}  // namespace shell
