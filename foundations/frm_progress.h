#pragma once
// The one progress window: one or two labelled bars and Cancel. The window
// only records the wish to cancel in `Cancelled`; the caller looks at it
// between steps, hides the window when done and clears the flag through
// SetState before the next run.
//
// It has no parent: it stays usable while the window it reports for is
// disabled by the busy state. Requests to close it are ignored; Escape acts
// as Cancel even while Cancel is disabled.

#include <QVariant>
#include <QWidget>
#include <array>
#include <cstdint>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class frmProgress : public QWidget {
  Q_OBJECT
 public:
  frmProgress();

  // Over `owner`, which it is kept above: centred horizontally; vertically
  // on the owner's viewer area (a child named "picContainer") when it has
  // one, else on the owner. Uses the window's current size.
  void SetGeometry(const QWidget* owner);
  // Clears Cancelled, applies the one-bar or two-bar layout and enables
  // Cancel when cancelling is allowed.
  void SetState(bool oneBar, bool cancelAllowed);
  // Index 0 the primary label, 1 the secondary (written even while hidden).
  void SetCaption(int index, const QVariant& caption);
  // Shows `value` of `max` on bar `index`; a value above max is cut, and the
  // cut value written back. Then pending events run, so Cancel and Escape
  // reach the window while the caller's loop runs.
  void SetProgress(int index, std::int32_t& value, std::int32_t max);
  // Shows the window as work windows may be shown (ui::ShowWorkWindow) and
  // returns once its texts and bars are painted on the screen, pumping
  // events until then: a window system exposes a new window a moment after
  // the show, and work that handles no event for seconds would leave it an
  // empty frame till its end. Waits at most kScreenWaitMs for a window that
  // never comes on the screen (one the window manager keeps hidden); returns
  // at once when the window may not appear.
  void ShowOnScreen();
  static constexpr int kScreenWaitMs = 1000;

  bool Cancelled = false;

  std::array<QLabel*, 2> lblProgress{};
  std::array<QProgressBar*, 2> pBar{};
  QPushButton* cbCancel = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QEventLoop* screenWait_ = nullptr;  // ShowOnScreen's, while it waits
};
