#pragma once
// The command server's search commands that need more than storing their
// argument: a search word by number, the date range, and the simple search
// run through the search dialog's engine without showing the dialog.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "commandserver/ecf_results.h"

class dlgSearch;

namespace ECF {

// Search word n (1 to 4) of the description; 7 for any other n.
EcfResult SetSearchWord(std::int16_t n, const QString& word);

// The description's date range from two "yyyymmdd" texts that name real
// calendar days (in either order); 7 and nothing changed otherwise.
EcfResult SetSearchDates(const QString& first, const QString& last);

// What the searches need of the main window.
struct SearchCommandHooks {
  QPointer<QWidget> mainWindow;
  // The search dialog, loaded when it is not.
  std::function<dlgSearch*()> loadDialog;
  // The folder a virtual path names (0 the top level, -1 none; creates
  // nothing) and the folder the main window shows.
  std::function<std::int32_t(const QString&)> virtualPathId;
  std::function<std::int32_t()> getParent;
};

// The advanced search over the kept description. Flags: 0x01 folders only,
// 0x02 the name may match anywhere, 0x04 only the current folder and its
// subfolders; a path other than "" and "\" limits the search to that folder
// whatever 0x04 says. The searching window shows unless silent; the first
// hit is shown, the dialog unloaded and the command's folder restored.
// Always 0.
EcfResult Search(std::int16_t flags, const QString& path, bool silent,
                 const SearchCommandHooks& hooks);

// The simple search over `text`, with the searching window unless silent;
// the first hit is shown and the dialog unloaded. Always 0.
EcfResult SimpleSearch(const QString& text, bool silent, const SearchCommandHooks& hooks);

// Installs SEARCH, SEARCHWORD, SEARCHBETWEEN and SIMPLESEARCH in the
// command table.
void InstallSearchCommands(SearchCommandHooks hooks);

}  // namespace ECF
