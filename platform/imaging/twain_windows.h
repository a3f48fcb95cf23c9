#pragma once
// The two small windows of the scanning members: the progress window of an
// acquisition and the scanner chooser. Both are real dialogs found by their
// object names ("twainProgress", "twainSourceChooser") in tests.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

class QLabel;

namespace imaging {

// Shown while pages are read: the pages so far and Cancel. Cancel, Esc and
// the close button set the cancel flag; the reading stops at its next step.
class TwainProgressWindow : public QDialog {
 public:
  TwainProgressWindow(QWidget* parent, std::atomic<bool>& cancel);
  void setPages(int pages);

 protected:
  void reject() override;

 private:
  std::atomic<bool>& cancel_;
  QLabel* label_;
};

// Shows the list of scanners with `current` selected; the chosen entry, or
// an empty text when the user cancelled (or there was nothing to choose).
// `search`, when given, runs on a worker thread while the list is shown
// (the slow network discovery); the names it finds are added to the list.
QString chooseTwainSource(QWidget* parent, const QStringList& names, const QString& current,
                          const std::function<QStringList()>& search = {});

}  // namespace imaging
