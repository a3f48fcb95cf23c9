#pragma once
// The searching window: a clip, a line of text and a button that asks the
// running search to stop. Its caller shows it modeless for one search and
// deletes it afterwards. It stays usable while the main window is busy.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class dlgSearch;

class dlgSearchMsg : public QDialog {
  Q_OBJECT
 public:
  // Hands its clip control to `search` (animationRef) and opens the clip.
  dlgSearchMsg(dlgSearch* search, QWidget* owner = nullptr);

  // Asks the running search to stop.
  void cmdCancel_Click();

  QLabel* Animation = nullptr;
  QLabel* lblSearchMsg = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPointer<dlgSearch> search_;
};
