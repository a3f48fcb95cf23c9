/*
 * Checks which menu and popup entries the visibility rules hide for given mode flags, and that the
 * table of menu entries is well formed. The rules' output, pairs of a name and a visible flag, is
 * boiled down to sets of names, so its order does not count in the comparison. The entry table is
 * walked in its own order instead, since a parent has to stand before its children.
 */
#include "shell/menus/menu_rules.h"

#include <gtest/gtest.h>

#include <QSet>

namespace shell {
namespace {

// Entries the rules don't mention are absent from the result, just like visible ones. A name
// listed more than once counts as hidden as soon as one listing says so.
QSet<QString> hiddenBy(const MenuFlags& flags) {
  QSet<QString> hidden;
  for (const auto& [name, visible] : MenuVisibility(flags)) {
    if (!visible) hidden.insert(name);
  }
  return hidden;
}

QSet<QString> names(std::initializer_list<const char*> list) {
  QSet<QString> out;
  for (const char* n : list) out.insert(QString::fromUtf8(n));
  return out;
}

TEST(MenuVisibility, EachSwitchHidesItsEntries) {
  const QSet<QString> reader25 = [] {
    QSet<QString> s;
    for (const char* n : ReaderHiddenPopupEntries()) s.insert(n);
    return s;
  }();
  // Counted after the names went into a set, so a repeated name shows up here too: 25 names with
  // one pair alike give 24.
  EXPECT_EQ(reader25.size(), 25);
  struct Case {
    const char* what;
    // Filled by position in the rows below: only the command mode row sets the first flag, only
    // the reader row the second, and only the user mode row clears the third.
    MenuFlags flags;
    QSet<QString> hidden;
  } cases[] = {
      {"main program, admin", {false, false, true}, {}},
      {"command mode",
       {true, false, true},
       names({"miStart",
              "miImport",
              "miSearch",
              "miOcr",
              "miPostIt",
              "miSep9",
              "miSep1",
              "miSettings",
              "miOcrSel",
              "miCrop",
              "miCopySel",
              "miCommon",
              "miSave",
              "miCopy",
              "miNavigate",
              "miMerge",
              "piExport",
              "piSep2",
              "piOcr",
              "piSep3",
              "piMove",
              "piDelete",
              "piSep4",
              "piProperties",
              "piSearch",
              "piSep5",
              "piNewFolder",
              "piMoveFolder",
              "piDeleteFolder",
              "piSep6",
              "piFolderProperties",
              "piCopySel",
              "piOcrSel",
              "piCrop",
              "piSep7",
              "piCopy",
              "piOcr2",
              "piPostIt",
              "piSep9",
              "piSep8",
              "piDocProperties"})},
      {"reader",
       {false, true, true},
       names({"miStart", "miImport", "miOcr", "miCreateFolder", "miOcrSel", "miCrop", "miCopySel",
              "miMove", "miDelete", "miImage", "miCopy"}) +
           reader25},
      {"user mode",
       {false, false, false},
       names({"miCreateFolder", "miSettings", "miSep2", "miOcrSel", "miCrop", "miCopySel", "miMove",
              "miDelete", "miInvert", "miDespeckle", "miSharpen", "miCopy"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QSet<QString> hidden = hiddenBy(c.flags);
    // Two one-way differences, so that a failure prints the wrong entries and tells in which
    // direction they are wrong.
    EXPECT_EQ(hidden - c.hidden, QSet<QString>()) << "hidden too";
    EXPECT_EQ(c.hidden - hidden, QSet<QString>()) << "left visible";
  }
}

TEST(MenuVisibility, KeptEntriesAreNotTouchedAndMemoFollowsThePopup) {
  const QSet<QString> kept =
      names({"miOptions", "miNewDB", "miOpenDB", "miSep10", "miSep11", "miUndo", "miHelp",
             "miDisplayHelp", "miUpdate", "miInfo", "piOpenDoc", "piDeletePage", "miMRU(1)"});
  for (const MenuFlags& f : {MenuFlags{}, MenuFlags{true, true, false}}) {
    const auto list = MenuVisibility(f);
    for (const auto& [name, visible] : list)
      EXPECT_FALSE(kept.contains(name)) << name.toStdString();
    const auto find = [&](const char* n) {
      for (const auto& [name, visible] : list) {
        if (name == n) return visible;
      }
      // Without this failure two missing names would both give false and pass the comparison below
      // as equal.
      ADD_FAILURE() << n;
      return false;
    };
    EXPECT_EQ(find("miPostIt"), find("piPostIt"));
  }
}

TEST(MenuEntries, NamesAreUniqueAndParentsComeFirst) {
  QSet<QString> seen;
  for (const MenuEntry& e : MenuEntries()) {
    EXPECT_FALSE(seen.contains(e.name)) << e.name;
    // Looked up before the entry itself is added, so an entry naming itself as its parent fails
    // too.
    if (e.parent != nullptr) {
      EXPECT_TRUE(seen.contains(e.parent)) << e.name;
    }
    seen.insert(e.name);
  }
  ASSERT_NE(FindMenuEntry("miEdit"), nullptr);
  EXPECT_EQ(FindMenuEntry("miEdit")->textId, 1077);
  EXPECT_EQ(FindMenuEntry("nothing"), nullptr);
}

}  // namespace
}  // namespace shell
