#pragma once
// The memo control: a yellow note that floats over a page control. Expanded
// it is a small window the user moves by its title strip, sizes by its
// lower-right corner and types in; collapsed it is an icon of 13 x 31 pixels
// that lets mouse presses through to the page control below (the viewer
// decides what a click there does). Its left and top are kept in percent of
// the parent, so it stays at its place on the page when the page control is
// moved or sized (MemoReposition).
//
// MemoChanged: the user moved, sized or typed since the last MemoReset.
// Read-only blocks all three. User-interface thread only.

#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>

namespace memo {

class VmMemoCtl : public QWidget {
  Q_OBJECT
 public:
  // Size of a memo placed with a width or height of 0.
  static constexpr int kDefaultWidth = 180;
  static constexpr int kDefaultHeight = 120;
  // Larger sizes are taken as this.
  static constexpr int kMaxSide = 20000;
  // The collapsed icon.
  static constexpr int kIconWidth = 13;
  static constexpr int kIconHeight = 31;

  explicit VmMemoCtl(QWidget* parent = nullptr);

  // True: the expanded memo's top-left at x and y percent of the parent;
  // False: the collapsed icon at x, y pixels of the parent.
  void MemoPlace(bool bMemo, double x, double y);
  // The window the memo floats over.
  void MemoSetParent(QWidget* parent);
  void MemoSetExpanded(bool expanded);
  bool MemoExpanded() const { return expanded_; }
  QString MemoGetText() const;
  // Sets the text; not a change of the user's.
  void MemoPutText(const QString& text);
  void MemoSetVisible(bool visible);
  bool MemoChanged() const { return changed_; }
  // Applies place, size and state after setting up, and repaints.
  void MemoRefresh();
  // Before setting up: no change recorded, empty text, default size,
  // expanded, at the parent's top-left.
  void MemoReset();
  double MemoLeftPercent() const { return leftPercent_; }
  double MemoTopPercent() const { return topPercent_; }
  int MemoWidth() const { return width_; }
  int MemoHeight() const { return height_; }
  // 0 (or less) for either gives the default size.
  void MemoSetSize(int width, int height);
  void MemoSetReadOnly(bool readOnly);
  bool MemoReadOnly() const { return readOnly_; }
  // Places the memo again from its percentages after the parent moved or
  // changed size.
  void MemoReposition();
  // Background as 0x00BBGGRR.
  void MemoSetBackColour(std::uint32_t colour);

  QPlainTextEdit* editor() const { return editor_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Drag { None, Move, Size };
  void apply();
  void watchParent(QWidget* parent);

  QPlainTextEdit* editor_ = nullptr;
  QPointer<QWidget> watched_;
  bool expanded_ = true;
  bool changed_ = false;
  bool readOnly_ = false;
  bool putting_ = false;
  double leftPercent_ = 0;
  double topPercent_ = 0;
  QPoint iconPos_{10, 1};
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  QColor back_{255, 255, 136};
  Drag drag_ = Drag::None;
  QPoint dragStart_;
  QRect geometryAtStart_;
};

}  // namespace memo
