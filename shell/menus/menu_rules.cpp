/*
 * Holds the menu tree as a constant table and works out from three flags which entries are to be
 * visible. MenuEntries hands the table out for building the menus and setting captions, while
 * MenuVisibility walks the same rows, turns each rule into shown, hidden or untouched, and then
 * applies the reader's extra list of hidden names. The memo item in the main menu is added last,
 * since it takes its value from a pop-up entry further down. Nothing here touches a widget or
 * keeps state between calls, so the same flags give the same list.
 */
#include "shell/menus/menu_rules.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace shell {

namespace {

using K = MenuKind;
using R = MenuRule;

// clang-format off
constexpr MenuEntry kEntries[] = {
    {"miOptions", nullptr, K::Menu, 652, "Options", R::Kept, 1},
    {"miNewDB", "miOptions", K::Item, 514, "Nieuwe database", R::Kept, 1},
    {"miOpenDB", "miOptions", K::Item, 1158, "Database openen", R::Kept, 1},
    {"miSep10", "miOptions", K::Separator, 0, "-", R::Kept, 0},
    {"miStart", "miOptions", K::Item, 151, "New scan session", R::NotRorE, 1},
    {"miImport", "miOptions", K::Item, 150, "Import file(s)", R::NotRorE, 1},
    {"miSearch", "miOptions", K::Item, 117, "Search", R::NotE, 1},
    {"miOcr", "miOptions", K::Item, 118, "Text recognition", R::NotRorE, 1},
    {"miPostIt", "miOptions", K::Item, 932, "Memo", R::PostIt, 1},
    {"miSep11", "miOptions", K::Separator, 0, "-", R::Kept, 0},
    {"miCreateFolder", "miOptions", K::Item, 129, "New folder", R::NotR_A, 3},
    {"miSep9", "miOptions", K::Separator, 0, "-", R::NotE, 0},
    {"miMail", "miOptions", K::Item, 119, "Send by Mail", R::Always, 1},
    {"miPrint", "miOptions", K::Item, 120, "Print", R::Always, 1},
    {"miSep1", "miOptions", K::Separator, 0, "-", R::NotE, 0},
    {"miSettings", "miOptions", K::Item, 121, "Change settings", R::NotE_A, 1},
    {"miMRU(0)", "miOptions", K::Separator, 0, "-", R::Recent, 0},
    {"miMRU(1)", "miOptions", K::Item, 0, "", R::Recent, 0},
    {"miMRU(2)", "miOptions", K::Item, 0, "", R::Recent, 0},
    {"miMRU(3)", "miOptions", K::Item, 0, "", R::Recent, 0},
    {"miMRU(4)", "miOptions", K::Item, 0, "", R::Recent, 0},
    {"miSep2", "miOptions", K::Separator, 0, "-", R::A, 0},
    {"miExit", "miOptions", K::Item, 615, "Exit", R::Always, 1},

    {"miSelection", nullptr, K::Menu, 122, "Selection", R::Kept, 1},
    {"miMailSel", "miSelection", K::Item, 123, "Send by Mail", R::Always, 1},
    {"miPrintSel", "miSelection", K::Item, 124, "Print", R::Always, 1},
    {"miOcrSel", "miSelection", K::Item, 125, "Text recognition", R::NotRorE_A, 1},
    {"miZoomSel", "miSelection", K::Item, 126, "Zoom in", R::Always, 1},
    {"miCrop", "miSelection", K::Item, 149, "Crop", R::NotRorE_A, 1},
    {"miCopySel", "miSelection", K::Item, 127, "Copy to new image", R::NotRorE_A, 1},

    {"miCommon", nullptr, K::Menu, 128, "Common", R::NotE, 3},
    {"miUndo", "miCommon", K::Item, 1072, "Ongedaan maken", R::Kept, 0},
    {"miSep5", "miCommon", K::Separator, 0, "-", R::Kept, 0},
    {"miMove", "miCommon", K::Item, 130, "Move", R::NotR_A, 3},
    {"miSave", "miCommon", K::Item, 131, "Save to disk", R::NotE, 3},
    {"miDelete", "miCommon", K::Item, 134, "Delete", R::NotR_A, 3},
    {"miSep6", "miCommon", K::Separator, 0, "-", R::Kept, 0},
    {"miEdit", "miCommon", K::Item, 1077, "Eigenschappen", R::Always, 3},

    {"miImage", nullptr, K::Menu, 135, "Image", R::NotR, 3},
    {"mi180", "miImage", K::Item, 136, "90° Draaien", R::Always, 3},
    {"miInvert", "miImage", K::Item, 137, "Invert", R::A, 3},
    {"miDespeckle", "miImage", K::Item, 138, "Despeckle", R::A, 3},
    {"miSharpen", "miImage", K::Item, 139, "Sharpen", R::A, 3},
    {"miCopy", "miImage", K::Item, 140, "Create copy", R::NotRorE_A, 3},

    {"miNavigate", nullptr, K::Menu, 141, "Navigate", R::NotE, 3},
    {"miFirst", "miNavigate", K::Item, 142, "First", R::Always, 3},
    {"miPrevious", "miNavigate", K::Item, 143, "Previous", R::Always, 3},
    {"miNext", "miNavigate", K::Item, 144, "Next", R::Always, 3},
    {"miLast", "miNavigate", K::Item, 145, "Last", R::Always, 3},

    {"miHelp", nullptr, K::Menu, 146, "Help", R::Kept, 3},
    {"miDisplayHelp", "miHelp", K::Item, 147, "Contents...", R::Kept, 3},
    {"miUpdate", "miHelp", K::Item, 1095, "Updates via Internet", R::Kept, 5},
    {"miInfo", "miHelp", K::Item, 148, "Info..", R::Kept, 3},

    {"migPopup1", nullptr, K::Container, 0, "MIGPOPUP1(DOC)", R::Kept, 0},
    {"piOpenLocation", "migPopup1", K::Item, 152, "Locatie openen", R::Kept, 5},
    {"piSep11", "migPopup1", K::Separator, 0, "-", R::Kept, 0},
    {"piOpenDoc", "migPopup1", K::Item, 1078, "Openen", R::Kept, 5},
    {"piSep1", "migPopup1", K::Separator, 0, "-", R::Kept, 0},
    {"miMerge", "migPopup1", K::Item, 0, "Samenvoegen/Splitsen", R::NotE, 0},
    {"piPrint", "migPopup1", K::Item, 1079, "Afdrukken", R::Kept, 5},
    {"piMail", "migPopup1", K::Item, 1080, "Versturen per e-mail", R::Kept, 5},
    {"piExport", "migPopup1", K::Item, 1081, "Exporteren", R::NotE, 5},
    {"piSep2", "migPopup1", K::Separator, 0, "-", R::NotE, 0},
    {"piOcr", "migPopup1", K::Item, 1082, "Tekstherkenning", R::NotE, 5},
    {"piSep3", "migPopup1", K::Separator, 0, "-", R::NotE, 0},
    {"piMove", "migPopup1", K::Item, 1083, "Verplaatsen", R::NotE, 5},
    {"piDelete", "migPopup1", K::Item, 1084, "Verwijderen", R::NotE, 5},
    {"piSep4", "migPopup1", K::Separator, 0, "-", R::NotE, 0},
    {"piProperties", "migPopup1", K::Item, 1077, "Eigenschappen", R::NotE, 5},

    {"migPopup2", nullptr, K::Container, 0, "MIGPOPUP2(FLDR)", R::Kept, 0},
    {"piOpenFolder", "migPopup2", K::Item, 1078, "Openen", R::Kept, 5},
    {"piSearch", "migPopup2", K::Item, 401, "Zoeken", R::NotE, 5},
    {"piSep5", "migPopup2", K::Separator, 0, "-", R::NotE, 0},
    {"piNewFolder", "migPopup2", K::Item, 129, "Nieuwe map", R::NotE, 5},
    {"piMoveFolder", "migPopup2", K::Item, 1083, "Verplaatsen", R::NotE, 5},
    {"piDeleteFolder", "migPopup2", K::Item, 1084, "Verwijderen", R::NotE, 5},
    {"piSep6", "migPopup2", K::Separator, 0, "-", R::NotE, 0},
    {"piFolderProperties", "migPopup2", K::Item, 1077, "Eigenschappen", R::NotE, 5},

    {"migPopup4", nullptr, K::Container, 0, "MIGPOPUP4(SEL)", R::Kept, 0},
    {"piSelection", "migPopup4", K::Submenu, 1087, "Selectie", R::Kept, 5},
    {"piPrintSel", "piSelection", K::Item, 1079, "Afdrukken", R::Kept, 5},
    {"piZoom", "piSelection", K::Item, 1088, "Inzoomen", R::Kept, 5},
    {"piMailSel", "piSelection", K::Item, 1080, "Versturen per e-mail", R::Kept, 5},
    {"piCopySel", "piSelection", K::Item, 1089, "Kopiëren", R::NotE, 5},
    {"piOcrSel", "piSelection", K::Item, 1082, "Tekstherkenning", R::NotE, 5},
    {"piCrop", "piSelection", K::Item, 1090, "Document vervangen door selectie", R::NotE, 5},
    {"piSep7", "piSelection", K::Separator, 0, "-", R::NotE, 0},
    {"piDespeckleSel", "piSelection", K::Item, 1091, "Ontspikkelen", R::Always, 5},
    {"piSharpenSel", "piSelection", K::Item, 1092, "Verscherpen", R::Always, 5},
    {"piInvertSel", "piSelection", K::Item, 1093, "Inverteren", R::Always, 5},
    {"piPage", "migPopup4", K::Submenu, 1206, "Pagina", R::Kept, 5},
    {"piPrintDoc2", "piPage", K::Item, 1079, "Afdrukken", R::Kept, 5},
    {"piCopy", "piPage", K::Item, 1089, "Kopiëren", R::NotE, 5},
    {"piOcr2", "piPage", K::Submenu, 1082, "Tekstherkenning", R::NotE, 5},
    {"piApplyOcr", "piOcr2", K::Item, 928, "Toepassen", R::Always, 5},
    {"piDisplayContents", "piOcr2", K::Item, 929, "Tonen", R::Kept, 5},
    {"piMailDoc", "piPage", K::Item, 1080, "Versturen per e-mail", R::Kept, 5},
    {"piExport2", "piPage", K::Item, 1081, "Exporteren", R::Kept, 5},
    {"piPostIt", "piPage", K::Item, 933, "Memo toevoegen", R::NotE, 5},
    {"piSep9", "piPage", K::Separator, 0, "-", R::NotE, 0},
    {"piDeletePage", "piPage", K::Item, 1084, "Verwijderen", R::Kept, 5},
    {"piSep10", "piPage", K::Separator, 0, "-", R::Kept, 0},
    {"piRotate", "piPage", K::Item, 136, "90° Draaien", R::Always, 5},
    {"piDespeckle", "piPage", K::Item, 1091, "Ontspikkelen", R::Always, 5},
    {"piSharpen", "piPage", K::Item, 1092, "Verscherpen", R::Always, 5},
    {"piInvert", "piPage", K::Item, 1093, "Inverteren", R::Always, 5},
    {"piSep8", "migPopup4", K::Separator, 0, "-", R::NotE, 0},
    {"piDocProperties", "migPopup4", K::Item, 1077, "Eigenschappen", R::NotE, 5},

    {"miZoomMain", nullptr, K::Container, 0, "Zoom", R::Kept, 0},
};

// Entries that their own rule would still show in the reader: each one listed here has the rule
// NotE or Always, and neither looks at the reader flag. piRotate, for example, is Always and would
// stay visible without this list. The names must match the table exactly, because an unknown name
// is never matched and hides nothing. Adding an entry with the rule Kept would have no effect
// either, since MenuVisibility skips such rows before it looks here.
constexpr const char* kReaderHidden[] = {
    "piOcr", "piSep3", "piMove", "piDelete", "piSep4", "miMerge",
    "piSep5", "piNewFolder", "piMoveFolder", "piDeleteFolder",
    "piCopySel", "piOcrSel", "piCrop", "piSep7", "piDespeckleSel", "piSharpenSel", "piInvertSel",
    "piCopy", "piApplyOcr", "piSep9", "piRotate", "piDespeckle", "piSharpen", "piInvert",
    "piSep8",
};
// clang-format on

std::optional<bool> visibleBy(MenuRule rule, const MenuFlags& f) {
  // An empty result is not the same as false: false hides the entry, while empty leaves it out of
  // the list so that its present state stays. There is no default case, which lets a compiler warn
  // when a new MenuRule has no branch here.
  switch (rule) {
    case R::Always:
      return true;
    case R::NotE:
      // Reader and admin play no part: with ecfMode false and reader true this gives true, and
      // only the reader's hidden list can still turn it off.
      return !f.ecfMode;
    case R::NotR:
      return !f.reader;
    case R::NotRorE:
      return !(f.reader || f.ecfMode);
    case R::NotR_A:
      // The "not" covers the reader flag alone. Outside the reader with admin off the result is
      // false, and in the reader it is false whatever admin says.
      return !f.reader && f.admin;
    case R::NotE_A:
      return !f.ecfMode && f.admin;
    case R::A:
      return f.admin;
    case R::NotRorE_A:
      // Visible for one combination only: reader off, command mode off and admin on.
      return !(f.reader || f.ecfMode) && f.admin;
    case R::Kept:
    case R::PostIt:
    case R::Recent:
      // These three get no value here for different reasons: Kept entries are left alone, miPostIt
      // is given its value at the end of MenuVisibility, and the recent items belong to SetupMRU.
      return std::nullopt;
  }
  // Reached only by a value that is not one of the enumerators; such an entry is left untouched.
  return std::nullopt;
}

// Compares the characters, since == on two const char* would compare addresses. The match is exact
// and case-sensitive.
bool readerHides(const char* name) {
  return std::any_of(std::begin(kReaderHidden), std::end(kReaderHidden),
                     [name](const char* hidden) { return std::strcmp(hidden, name) == 0; });
}

}  // namespace

// The span views the constant table without copying it and stays valid for the life of the
// program. Callers depend on the row order: a menu stands before its children, and siblings stand
// in the order in which they appear.
std::span<const MenuEntry> MenuEntries() { return kEntries; }

std::span<const char* const> ReaderHiddenPopupEntries() { return kReaderHidden; }

// A linear search for an exact, case-sensitive match. The result points into the constant table,
// so the caller must not free it and may keep it.
const MenuEntry* FindMenuEntry(const QString& name) {
  for (const MenuEntry& e : kEntries) {
    if (name == QLatin1String(e.name)) return &e;
  }
  return nullptr;
}

// For each row the rule comes first, then the reader's hidden list, then the copy for miPostIt,
// and that order matters. The result holds a name at most once, as the row of miPostIt itself
// gives no value in the loop.
std::vector<std::pair<QString, bool>> MenuVisibility(const MenuFlags& flags) {
  std::vector<std::pair<QString, bool>> out;
  // Replaced when the loop reaches piPostIt, whose rule NotE always gives a value; the start value
  // would count only if the table had no such row.
  bool postIt = true;
  for (const MenuEntry& e : kEntries) {
    std::optional<bool> visible = visibleBy(e.rule, flags);
    if (!visible) continue;
    // Can only turn an entry off. In the reader, piSharpen gets true from Always and false here,
    // while piPrint has no value and was skipped above.
    if (flags.reader && readerHides(e.name)) visible = false;
    // Taken after the reader's list has been applied, so that miPostIt copies the final value and
    // not just the result of the rule.
    if (std::strcmp(e.name, "piPostIt") == 0) postIt = *visible;
    out.emplace_back(QString::fromUtf8(e.name), *visible);
  }
  // miPostIt stands before piPostIt in the menus but copies its value.
  const auto at =
      std::find_if(out.begin(), out.end(), [](const auto& p) { return p.first == "miOcr"; });
  // miOcr is the row just before miPostIt in the table, so inserting after it keeps the table
  // order. In command mode, for example, piPostIt gives false and the list reads miOcr false,
  // miPostIt false, then miCreateFolder. The rule of miOcr always gives a value, so it is found;
  // appending at the end covers a table without it.
  out.insert(at == out.end() ? out.end() : at + 1, {QStringLiteral("miPostIt"), postIt});
  return out;
}

}  // namespace shell
