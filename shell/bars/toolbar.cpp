/*
 * Implements a row of buttons in which each ToolbarButton wraps one child widget of its Toolbar.
 * Add creates the button, forwards its clicks as toolbar index and position, and lays the row out.
 * Changes to a button's width or visibility call back into Relayout, which moves the widgets but
 * leaves the toolbar's own width alone. Widths are kept in twips and turned into pixels only when
 * geometry is set.
 */
#include "shell/bars/toolbar.h"

#include <QFrame>
#include <QIcon>
#include <QToolButton>
#include <cmath>

#include "platform/ui/twips.h"
#include "shell/bars/toolbar_pictures.h"

namespace shell {

namespace {

int pixels(double twips) { return static_cast<int>(std::lround(ui::twipsToPixelsX(twips))); }

}  // namespace

ToolbarButton::ToolbarButton(Toolbar* owner, const QString& key, ButtonStyle style)
    : owner_(owner), key_(key), style_(style) {
  int widthPixels = kButtonPixels;
  switch (style) {
    case ButtonStyle::Default:
    case ButtonStyle::Check: {
      auto* button = new QToolButton(owner);
      button->setAutoRaise(true);
      button->setFocusPolicy(Qt::NoFocus);
      button->setCheckable(style == ButtonStyle::Check);
      if (!key.isEmpty()) {
        button->setIcon(QIcon(ToolbarPicture(key)));
        button->setIconSize(QSize(kPictureSize, kPictureSize));
      }
      // TextOnly is read just once, here, so SetTextOnly must be called before Add.
      button->setToolButtonStyle(owner->TextOnly() ? Qt::ToolButtonTextOnly
                                                   : Qt::ToolButtonIconOnly);
      widget_ = button;
      break;
    }
    case ButtonStyle::Separator: {
      auto* line = new QFrame(owner);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      widget_ = line;
      widthPixels = kSeparatorPixels;
      break;
    }
    case ButtonStyle::Placeholder:
      widget_ = new QWidget(owner);
      break;
  }
  // Set directly and not through SetWidth: the button is not yet in the owner's list, and Add does
  // the layout afterwards.
  width_ = ui::pixelsToTwipsX(widthPixels);
}

QString ToolbarButton::ToolTipText() const { return widget_->toolTip(); }
void ToolbarButton::SetToolTipText(const QString& text) { widget_->setToolTip(text); }

QString ToolbarButton::Caption() const {
  auto* button = qobject_cast<QToolButton*>(widget_);
  return button != nullptr ? button->text() : QString();
}

void ToolbarButton::SetCaption(const QString& caption) {
  auto* button = qobject_cast<QToolButton*>(widget_);
  if (button == nullptr) return;
  button->setText(caption);
  // A captioned button is as wide as its text.
  const int textPixels = button->fontMetrics().horizontalAdvance(caption) + 12;
  // Text 30 pixels wide gives 42; text of 8 gives 20 and is raised to the minimum of 24.
  SetWidth(ui::pixelsToTwipsX(std::max(kButtonPixels, textPixels)));
}

bool ToolbarButton::Visible() const { return !widget_->isHidden(); }
void ToolbarButton::SetVisible(bool visible) {
  widget_->setHidden(!visible);
  owner_->Relayout();
}

// Also false while a parent is disabled, whatever SetEnabled was last given.
bool ToolbarButton::Enabled() const { return widget_->isEnabled(); }
void ToolbarButton::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

bool ToolbarButton::Value() const {
  auto* button = qobject_cast<QToolButton*>(widget_);
  return button != nullptr && button->isChecked();
}

void ToolbarButton::SetValue(bool pressed) {
  // setChecked does not emit clicked, so setting the value in code sends no ButtonClick. A button
  // that is not checkable ignores it.
  if (auto* button = qobject_cast<QToolButton*>(widget_)) button->setChecked(pressed);
}

void ToolbarButton::SetWidth(double twips) {
  width_ = twips;
  owner_->Relayout();
}

Toolbar::Toolbar(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setObjectName(QStringLiteral("Toolbar(%1)").arg(index));
  resize(0, kBarHeightPixels);
}

Toolbar::~Toolbar() = default;

ToolbarButton& Toolbar::Add(const QString& key, ButtonStyle style) {
  // Held by pointer, so references returned earlier stay valid when the vector grows.
  buttons_.push_back(std::make_unique<ToolbarButton>(this, key, style));
  ToolbarButton& button = *buttons_.back();
  const int position = ButtonCount();
  if (auto* tool = qobject_cast<QToolButton*>(button.Widget())) {
    connect(tool, &QToolButton::clicked, this,
            [this, position] { emit ButtonClick(index_, position); });
  }
  // A new child widget counts as hidden until shown, and Relayout skips hidden buttons, so this
  // has to come first.
  button.Widget()->show();
  Relayout();
  return button;
}

ToolbarButton& Toolbar::Buttons(int position) const {
  if (position < 1 || position > ButtonCount()) throw IndexOutOfBounds();
  return *buttons_[position - 1];
}

void Toolbar::SetWidthTwips(double twips) {
  width_ = twips;
  resize(pixels(twips), kBarHeightPixels);
}

// Each width is rounded on its own. Widths of 24, 8 and 24 pixels start at 0, 24 and 32; with the
// middle one hidden the last starts at 24.
void Toolbar::Relayout() {
  int x = 0;
  for (const auto& button : buttons_) {
    if (!button->Visible()) continue;
    const int w = pixels(button->Width());
    button->Widget()->setGeometry(x, 0, w, kBarHeightPixels);
    x += w;
  }
}

}  // namespace shell
