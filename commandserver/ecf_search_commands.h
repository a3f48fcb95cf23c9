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
};

// The simple search over `text`, with the searching window unless silent;
// the first hit is shown and the dialog unloaded. Always 0.
EcfResult SimpleSearch(const QString& text, bool silent, const SearchCommandHooks& hooks);

// Installs SEARCHWORD, SEARCHBETWEEN and SIMPLESEARCH in the command table.
void InstallSearchCommands(SearchCommandHooks hooks);

}  // namespace ECF
