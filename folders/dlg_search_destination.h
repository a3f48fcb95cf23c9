#pragma once
// Finds folders for the destination chooser by part of their name: each
// click on Next selects the next hit in the chooser's tree, loading the
// branches on its way; after the last hit a box says the search has finished
// and the next click starts over. A changed text starts over too.

#include <QDialog>
#include <cstdint>
#include <functional>

#include "folders/folder_search.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace dao {
class Database;
}

// What the search needs of the chooser that owns it.
struct DestinationSearchHooks {
  // The open main database; nullptr when none is open.
  std::function<dao::Database*()> database;
  // Shows folder id in the chooser's tree, loading the branches on its way.
  std::function<bool(std::int32_t)> showFolder;
};

class dlgSearchDestination : public QDialog {
  Q_OBJECT
 public:
  // Owned by the chooser, whose tree shows the hits.
  dlgSearchDestination(QWidget* chooser, DestinationSearchHooks hooks);

  void FindNextDestinationFolder();
  // Cancel and Esc: the chooser comes to the front and this dialog unloads.
  void cmdCancel_Click();
  bool NewSearch() const { return search_.isNewSearch(); }

  QLabel* lblSearchFor = nullptr;
  QLineEdit* txtSearchFor = nullptr;
  QPushButton* cmdSearch = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* chooser_;  // the parent: it outlives this dialog
  DestinationSearchHooks hooks_;
  folders::DestinationFolderSearch search_;
};
