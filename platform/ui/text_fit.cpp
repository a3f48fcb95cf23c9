#include "platform/ui/text_fit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The widest gap kept between a grown control and a neighbour it pushes.
constexpr int kGap = 6;
// Pixels by which a neighbour may overlap a control's edge and still count as
// beside or below it (designed places are rounded from twips).
constexpr int kTolerance = 2;

QSize textSize(const QFontMetrics& fm, const QString& text) {
  return fm.size(Qt::TextShowMnemonic, text);
}

QSize buttonShortfall(const QAbstractButton* b) {
  if (b->text().isEmpty()) return {};
  QStyleOptionButton opt;
  opt.initFrom(b);
  opt.text = b->text();
  opt.icon = b->icon();
  opt.iconSize = b->iconSize();
  QStyle::SubElement element = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(b)) element = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(b)) element = QStyle::SE_RadioButtonContents;
  if (const auto* push = qobject_cast<const QPushButton*>(b)) {
    if (push->isFlat()) opt.features |= QStyleOptionButton::Flat;
    if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
  }
  const QRect room = b->style()->subElementRect(element, &opt, b);
  QSize need = textSize(b->fontMetrics(), b->text());
  if (!b->icon().isNull()) need.rwidth() += b->iconSize().width() + 4;
  // Push buttons draw their text inset from the contents' edges.
  if (element == QStyle::SE_PushButtonContents) need.rwidth() += 4;
  return {std::max(0, need.width() - room.width()), std::max(0, need.height() - room.height())};
}

QSize labelShortfall(const QLabel* l) {
  if (l->text().isEmpty()) return {};
  if (l->wordWrap()) return {0, std::max(0, l->heightForWidth(l->width()) - l->height())};
  const QSize hint = l->sizeHint();
  return {std::max(0, hint.width() - l->width()), std::max(0, hint.height() - l->height())};
}

QSize groupShortfall(const QGroupBox* g) {
  if (g->title().isEmpty()) return {};
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.text = g->title();
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
  const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                 QStyle::SC_GroupBoxLabel, g);
  // The title keeps the margin it has on the left on its right as well.
  const int need = label.x() + textSize(g->fontMetrics(), g->title()).width() + label.x();
  return {std::max(0, need - g->width()), 0};
}

QSize tabShortfall(const QTabBar* t) {
  if (t->count() == 0) return {};
  // The strip's own size hint holds every tab at its text's width.
  const QSize hint = t->sizeHint();
  return {std::max(0, hint.width() - t->width()), std::max(0, hint.height() - t->height())};
}

// Controls placed by a layout or by a composite widget of Qt's own are sized
// by them, not by their designed places.
bool placedByOthers(const QWidget* c) {
  const QWidget* parent = c->parentWidget();
  if (!parent || parent->layout()) return true;
  if (qobject_cast<const QTabWidget*>(parent)) return true;
  for (const QWidget* w = parent; w && !w->isWindow(); w = w->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QComboBox*>(w))
      return true;
  }
  return false;
}

// A child that counts for its parent's size: one on show, or one lying wholly
// inside (a hidden copy parked outside its parent does not count).
bool counts(const QWidget* child, const QSize& parentSize) {
  if (child->isWindow()) return false;
  if (!child->isHidden()) return true;
  return QRect(QPoint(0, 0), parentSize).contains(child->geometry());
}

QSize extent(const QWidget* parent) {
  QSize e(0, 0);
  for (const QObject* o : parent->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w || !counts(w, parent->size())) continue;
    e = e.expandedTo(QSize(w->geometry().right() + 1, w->geometry().bottom() + 1));
  }
  return e;
}

void setSize(QWidget* w, const QSize& size) {
  // A fixed size stays fixed, at the new size.
  const bool fixedWidth = w->minimumWidth() == w->maximumWidth();
  const bool fixedHeight = w->minimumHeight() == w->maximumHeight();
  if (w->maximumWidth() < size.width()) w->setMaximumWidth(size.width());
  if (w->maximumHeight() < size.height()) w->setMaximumHeight(size.height());
  if (fixedWidth && w->minimumWidth() < size.width()) w->setMinimumWidth(size.width());
  if (fixedHeight && w->minimumHeight() < size.height()) w->setMinimumHeight(size.height());
  w->resize(size);
}

QList<QWidget*> siblingsOf(const QWidget* c) {
  QList<QWidget*> out;
  for (QObject* o : c->parentWidget()->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w != c && !w->isWindow()) out.append(w);
  }
  return out;
}

bool overlapsVertically(const QRect& a, const QRect& b) {
  return a.top() < b.bottom() && b.top() < a.bottom();
}
bool overlapsHorizontally(const QRect& a, const QRect& b) {
  return a.left() < b.right() && b.left() < a.right();
}

// Moves the neighbours right of (or below) a control that grew from `before`
// to `after` far enough to keep them clear of it, and theirs in turn.
void pushNeighbours(QWidget* grown, const QRect& before, const QRect& after, bool rightwards) {
  struct Moved {
    QWidget* widget;
    QRect before;
    QRect after;
  };
  std::vector<Moved> queue{{grown, before, after}};
  QList<QWidget*> done{grown};
  const QList<QWidget*> siblings = siblingsOf(grown);
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Moved m = queue[i];
    for (QWidget* s : siblings) {
      if (done.contains(s)) continue;
      const QRect r = s->geometry();
      int shift = 0;
      if (rightwards) {
        if (r.left() < m.before.right() + 1 - kTolerance || !overlapsVertically(r, m.before))
          continue;
        const int gap = std::max(0, r.left() - (m.before.right() + 1));
        shift = m.after.right() + 1 + std::min(gap, kGap) - r.left();
      } else {
        if (r.top() < m.before.bottom() + 1 - kTolerance || !overlapsHorizontally(r, m.after))
          continue;
        const int gap = std::max(0, r.top() - (m.before.bottom() + 1));
        shift = m.after.bottom() + 1 + std::min(gap, kGap) - r.top();
      }
      if (shift <= 0) continue;
      const QRect moved = rightwards ? r.translated(shift, 0) : r.translated(0, shift);
      s->move(moved.topLeft());
      done.append(s);
      queue.push_back({s, r, moved});
    }
  }
}

void grow(QWidget* c, int dw, int dh) {
  if (dw <= 0 && dh <= 0) return;
  dw = std::max(dw, 0);
  dh = std::max(dh, 0);
  QWidget* parent = c->isWindow() ? nullptr : c->parentWidget();
  if (!parent) {
    setSize(c, c->size() + QSize(dw, dh));
    return;
  }
  const QSize parentBefore = parent->size();
  const QSize extentBefore = extent(parent);
  const QRect before = c->geometry();
  setSize(c, before.size() + QSize(dw, dh));
  const QRect after(before.topLeft(), c->size());
  if (dw > 0) pushNeighbours(c, before, QRect(before.topLeft(), QSize(after.width(), before.height())), true);
  if (dh > 0) pushNeighbours(c, before, after, false);

  // The parent keeps the room it had beyond its contents.
  const QSize extentAfter = extent(parent);
  int pdw = 0;
  int pdh = 0;
  if (extentAfter.width() > extentBefore.width())
    pdw = extentAfter.width() + std::max(0, parentBefore.width() - extentBefore.width()) -
          parent->width();
  if (extentAfter.height() > extentBefore.height())
    pdh = extentAfter.height() + std::max(0, parentBefore.height() - extentBefore.height()) -
          parent->height();
  if (!placedByOthers(parent) || parent->isWindow()) grow(parent, pdw, pdh);
}

// A window shows every control it holds, with a margin like its left one.
void holdChildren(QWidget* window) {
  if (window->layout()) return;
  const QSize e = extent(window);
  int left = window->width();
  int top = window->height();
  for (const QObject* o : window->children()) {
    const auto* w = qobject_cast<const QWidget*>(o);
    if (!w || !counts(w, window->size())) continue;
    left = std::min(left, w->x());
    top = std::min(top, w->y());
  }
  const int marginX = std::clamp(left, 0, 8);
  const int marginY = std::clamp(top, 0, 8);
  grow(window, e.width() + marginX - window->width(), e.height() + marginY - window->height());
}

class ShowWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && !qobject_cast<QMainWindow*>(w) && !w->property("noTextFit").toBool())
        FitTexts(w);
      if (w->isWindow()) KeepFixedBorder(w);
    }
    return false;
  }
};

}  // namespace

QSize TextShortfall(const QWidget* control) {
  if (const auto* l = qobject_cast<const QLabel*>(control)) return labelShortfall(l);
  if (qobject_cast<const QPushButton*>(control) || qobject_cast<const QCheckBox*>(control) ||
      qobject_cast<const QRadioButton*>(control))
    return buttonShortfall(static_cast<const QAbstractButton*>(control));
  if (const auto* g = qobject_cast<const QGroupBox*>(control)) return groupShortfall(g);
  if (const auto* t = qobject_cast<const QTabBar*>(control)) return tabShortfall(t);
  return {};
}

void FitTexts(QWidget* window) {
  if (!window) return;
  // A growth can push a control into a parent that itself grows; a few
  // rounds settle every case.
  for (int round = 0; round < 4; ++round) {
    bool grew = false;
    for (QWidget* c : window->findChildren<QWidget*>()) {
      if (c->isWindow() || placedByOthers(c)) continue;
      const QSize lack = TextShortfall(c);
      if (lack.width() <= 0 && lack.height() <= 0) continue;
      grow(c, lack.width(), lack.height());
      grew = true;
    }
    if (!grew) break;
  }
  holdChildren(window);
}

void KeepFixedBorder(QWidget* window) {
  if (!window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint)) return;
  // Fixed at the size it is shown with; a layout may size it anew at the
  // next showing.
  if (window->layout()) {
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(window->size().expandedTo(window->layout()->totalMinimumSize()));
  }
  window->setFixedSize(window->size());
}

void InstallTextFitting() {
  static ShowWatcher* watcher = nullptr;
  if (watcher || !qApp) return;
  watcher = new ShowWatcher(qApp);
  qApp->installEventFilter(watcher);
}

}  // namespace ui
