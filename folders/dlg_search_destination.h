#pragma once
// Finds folders for the destination chooser by part of their name: each
// click on Next selects the next hit in the chooser's tree, loading the
// branches on its way; after the last hit a box says the search has finished
// and the next click starts over. A changed text starts over too.

#include <QDialog>

#include "folders/folder_search.h"

class QLabel;
class QLineEdit;
class QPushButton;
class frmDestination;

class dlgSearchDestination : public QDialog {
  Q_OBJECT
 public:
  // Owned by the chooser, whose tree shows the hits.
  explicit dlgSearchDestination(frmDestination* chooser);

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
  frmDestination* chooser_;
  folders::DestinationFolderSearch search_;
};
