#pragma once
// A toolbar of the band bar: a row of buttons, each with a picture key, a
// caption, a tooltip, a 16-bit Tag holding its command id and a style. Only
// visible buttons take room; the toolbar's own width is set by its owner.
// Positions count from 1, in the order the buttons were added.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace shell {

// An index that names no band or button: the common controls' error 35600.
struct IndexOutOfBounds : std::runtime_error {
  IndexOutOfBounds() : std::runtime_error("Index out of bounds") {}
  static constexpr int kNumber = 35600;
};

enum class ButtonStyle {
  Default,  // a push button
  Check,    // a click presses or releases it, and it stays so
  Separator,
  Placeholder,  // an empty gap of a set width
};

class Toolbar;

class ToolbarButton {
 public:
  ToolbarButton(Toolbar* owner, const QString& key, ButtonStyle style);

  QString Key() const { return key_; }
  ButtonStyle Style() const { return style_; }
  std::optional<std::int16_t> Tag() const { return tag_; }
  void SetTag(std::optional<std::int16_t> tag) { tag_ = tag; }
  QString ToolTipText() const;
  void SetToolTipText(const QString& text);
  QString Caption() const;
  void SetCaption(const QString& caption);

  // The button's own Visible flag.
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  // Pressed state of a check button.
  bool Value() const;
  void SetValue(bool pressed);
  // Width in twips.
  double Width() const { return width_; }
  void SetWidth(double twips);

  QWidget* Widget() const { return widget_; }

 private:
  Toolbar* owner_;
  QString key_;
  ButtonStyle style_;
  std::optional<std::int16_t> tag_;
  QWidget* widget_;  // owned by the toolbar widget
  double width_ = 0;
};

class Toolbar : public QWidget {
  Q_OBJECT
 public:
  // `index` is the toolbar's place in the Toolbar control array.
  Toolbar(int index, QWidget* parent = nullptr);
  ~Toolbar() override;

  int Index() const { return index_; }
  // Adds a button at the end; `key` names its picture (empty: none).
  ToolbarButton& Add(const QString& key, ButtonStyle style = ButtonStyle::Default);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  // The button at `position` (1-based); throws IndexOutOfBounds.
  ToolbarButton& Buttons(int position) const;
  // Captions only: the answer buttons carry text and no picture.
  void SetTextOnly(bool textOnly) { textOnly_ = textOnly; }
  bool TextOnly() const { return textOnly_; }

  // The toolbar's width in twips.
  double WidthTwips() const { return width_; }
  void SetWidthTwips(double twips);

  // Places the visible buttons from the left.
  void Relayout();

 signals:
  // A click on a button that is neither a separator nor a placeholder.
  void ButtonClick(int toolbarIndex, int position);

 private:
  friend class ToolbarButton;
  int index_;
  bool textOnly_ = false;
  double width_ = 0;
  std::vector<std::unique_ptr<ToolbarButton>> buttons_;
};

// Button widths in pixels.
inline constexpr int kButtonPixels = 24;
inline constexpr int kSeparatorPixels = 8;
inline constexpr int kBarHeightPixels = 22;

}  // namespace shell
