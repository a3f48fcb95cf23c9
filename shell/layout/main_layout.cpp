/*
 * Keeps the pane rectangles of the main window in twips in panes_ and turns them into widget
 * geometry. Resizes, band height changes, layout commands and finished splitter drags all end in
 * ArrangePanes, which lets the free function of that name compute the rectangles, pushes them to
 * the widgets and then renews the window's minimum size. The state flows one way: panes_ is the
 * source and the widgets are rounded copies, so pixel rounding does not build up in the split
 * positions. Visibility is the exception, as it is read back from the widgets, so it must be set
 * before an arrangement.
 */
#include "shell/layout/main_layout.h"

#include <algorithm>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QWidget>
#include <cmath>

#include "platform/ui/twips.h"
#include "shell/layout/geometry_store.h"
#include "shell/layout/show_controls.h"
#include "foundations/program_state/program_globals.h"

bool g_bCoolBarShown = false;

namespace shell {

namespace {

// Tests isHidden() and not isVisible(), so a child counts as shown even while its window has not
// been shown yet. Flags() and the saved layout bits would otherwise come out empty during
// start-up.
bool shown(const QWidget* widget) { return widget != nullptr && !widget->isHidden(); }

void setShown(QWidget* widget, bool visible) {
  if (widget != nullptr) widget->setVisible(visible);
}

// The pixels the window frame adds to the client size. The result is 0 x 0 as long as no frame is
// known, which LoadGeometry and eventFilter use as the sign to wait.
QSize frameExtra(const QWidget* window) {
  return window->frameGeometry().size() - window->geometry().size();
}

}  // namespace

MainLayout::MainLayout(const PaneWidgets& widgets, LayoutHooks hooks, QObject* parent)
    : QObject(parent), w_(widgets), hooks_(std::move(hooks)) {
  // The grips have no drag code of their own; their mouse events reach eventFilter through this
  // installation.
  for (QWidget* grip : {w_.imgSplitterV, w_.imgSplitterH}) {
    if (grip != nullptr) grip->installEventFilter(this);
  }
  if (w_.imgSplitterV != nullptr) w_.imgSplitterV->setCursor(Qt::SizeHorCursor);
  if (w_.imgSplitterH != nullptr) w_.imgSplitterH->setCursor(Qt::SizeVerCursor);
}

MainLayout::~MainLayout() = default;

// Measures afresh on each call, because the client size changes between calls. Sizes are pixels
// times twips per pixel: 730 pixels at 15 twips give W = 10950. Without a client or window the
// matching fields keep their defaults.
PaneMetrics MainLayout::Metrics() const {
  PaneMetrics m;
  m.px = ui::twipsPerPixelX();
  m.py = ui::twipsPerPixelY();
  if (w_.client != nullptr) {
    m.W = w_.client->width() * m.px;
    m.H = w_.client->height() * m.py;
  }
  if (w_.window != nullptr) m.OuterWidth = w_.window->frameGeometry().width() * m.px;
  return m;
}

PaneFlags MainLayout::Flags() const {
  PaneFlags f;
  f.EcfMode = g_bEcfMode;
  // A missing grip counts as visible, whereas a missing tab strip counts as not visible.
  f.SplitterVVisible = w_.imgSplitterV == nullptr || shown(w_.imgSplitterV);
  f.SplitterHVisible = w_.imgSplitterH == nullptr || shown(w_.imgSplitterH);
  f.TabStripVisible = shown(w_.tsListView);
  // Index 1 is the search list's tab. The count check keeps a strip with fewer than two tabs on
  // the document list.
  f.SearchListActive =
      w_.tsListView != nullptr && w_.tsListView->count() > 1 && w_.tsListView->currentIndex() == 1;
  return f;
}

// Rounds left, top, width and height to pixels separately and leaves the twip rectangle untouched:
// 3120 twips at 15 per pixel become 208 pixels.
void MainLayout::place(QWidget* widget, const TwipRect& r) const {
  if (widget == nullptr) return;
  const PaneMetrics m = Metrics();
  widget->setGeometry(static_cast<int>(std::lround(r.Left / m.px)),
                      static_cast<int>(std::lround(r.Top / m.py)),
                      static_cast<int>(std::lround(r.Width / m.px)),
                      static_cast<int>(std::lround(r.Height / m.py)));
}

// Copies panes_ to the widgets without changing it. It must run after the arithmetic, since it
// only shows what is stored there.
void MainLayout::apply() {
  const PaneRects& p = panes_;
  place(w_.CoolBar, p.CoolBar);
  place(w_.tvFolders, p.tvFolders);
  place(w_.imgSplitterH, p.imgSplitterH);
  place(w_.lvFolders, p.lvFolders);
  place(w_.lvSearchResults, p.lvSearchResults);
  place(w_.lvFake, p.lvFake);
  place(w_.txtNoResult, p.txtNoResult);
  place(w_.tsListView, p.tsListView);
  place(w_.imgSplitterV, p.imgSplitterV);
  place(w_.picContainer, p.picContainer);
  place(w_.picSplitterV, p.picSplitterV);
  place(w_.picSplitterH, p.picSplitterH);
  place(w_.StatusBar, p.StatusBar);
  const PaneMetrics m = Metrics();
  if (w_.tsListView != nullptr) {
    // The tab bar has no width per tab of its own; a style rule gives it one,
    // as a least width so that a longer caption is never cut.
    const long tab = std::lround(p.TabWidth / m.px);
    w_.tsListView->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; }").arg(tab));
  }
  for (int i = 0; i < 3; ++i) {
    if (w_.StatusPanels[i] != nullptr) {
      w_.StatusPanels[i]->setFixedWidth(static_cast<int>(std::lround(p.PanelWidths[i] / m.px)));
    }
  }
  // Step 16: the viewer is repainted.
  if (w_.picViewPort != nullptr) w_.picViewPort->update();
  if (w_.picContainer != nullptr) w_.picContainer->update();
}

// GetMinWidth and GetMinHeight give outer sizes, but Qt's minimum applies to the client area, so
// the frame is taken off. With a minimum of 350 and a frame of 16 pixels, Qt is given 334.
void MainLayout::applyMinimumSize() {
  if (w_.window == nullptr) return;
  const QSize extra = frameExtra(w_.window);
  w_.window->setMinimumSize(std::max(0, GetMinWidth() - extra.width()),
                            std::max(0, GetMinHeight() - extra.height()));
}

// x and y are the split lines in twips, not the grips' edges: the grips end up one frame measure
// left of x and above y. The minimum size comes last because it depends on the new grip positions.
void MainLayout::ArrangePanes(double x, double y) {
  const PaneMetrics m = Metrics();
  if (w_.tsListView != nullptr && m.py > 0) {
    // The designed strip is lower than a tab in the system's font: the tabs'
    // lower edge and text would be cut off.
    const double needed = w_.tsListView->sizeHint().height() * m.py;
    // Starts from the default height, not the current one, so the strip can shrink again when the
    // font does. It has to be settled before the arithmetic, which takes this height off the
    // lists.
    panes_.tsListView.Height = std::max(PaneRects{}.tsListView.Height, needed);
  }
  shell::ArrangePanes(x, y, m, Flags(), panes_);
  apply();
  applyMinimumSize();
}

void MainLayout::Form_Resize() {
  const PaneMetrics m = Metrics();
  // The band bar and the status bar are aligned to the top and the bottom.
  panes_.CoolBar.Width = m.W;
  panes_.StatusBar.Width = m.W;
  panes_.StatusBar.Top = m.H - panes_.StatusBar.Height;
  // Adding the frame measure undoes the subtraction the arrangement makes for each grip, so a
  // resize leaves the split where it is. Passing the bare edges would move both grips by one
  // measure on every resize.
  ArrangePanes(panes_.imgSplitterV.Left + m.fx(), panes_.imgSplitterH.Top + m.fy());
  if (!m_bResizedBefore) {
    // Set before the hook runs, so a resize caused by the hook does not call it again.
    m_bResizedBefore = true;
    if (hooks_.ResetZoomIfEmpty) hooks_.ResetZoomIfEmpty();
  }
}

// Moves the tops of the tree, the vertical grip and the viewer together, then arranges again,
// since the heights below them are computed from these tops. g_bCoolBarShown must already hold its
// new value, as PaneTop reads it.
void MainLayout::CoolBarHeightChanged(double heightTwips) {
  const double top =
      PaneTop(panes_, Metrics(), heightTwips, g_bSplashActive, g_bCoolBarShown, g_bEcfMode);
  panes_.CoolBar.Height = heightTwips;
  panes_.tvFolders.Top = top;
  panes_.imgSplitterV.Top = top;
  panes_.picContainer.Top = top;
  Form_Resize();
}

int MainLayout::GetMinWidth() const { return shell::GetMinWidth(panes_, Metrics(), Flags()); }
int MainLayout::GetMinHeight() const { return shell::GetMinHeight(panes_, Metrics(), Flags()); }

// Applies a plan worked out from the flags and the current tab. All visibility is set before
// CoolBarHeightChanged, because the arrangement it starts reads the widgets through Flags(). The
// menu and state hooks follow once the panes are in place.
void MainLayout::ShowControls(std::int16_t flags) {
  // The plan counts tabs from 1 while Qt counts from 0, hence the shift here and back again below.
  // Without a strip the first tab is assumed.
  const int tab = w_.tsListView != nullptr ? w_.tsListView->currentIndex() + 1 : 1;
  const ShowControlsPlan plan = PlanShowControls(flags, tab);
  m_bHiddenSearchList = plan.HiddenSearchList;
  m_bHiddenDocList = plan.HiddenDocList;
  g_bCoolBarShown = plan.CoolBarShown;
  setShown(w_.tvFolders, plan.TreeVisible);
  if (w_.tsListView != nullptr) {
    w_.tsListView->setVisible(plan.TabStripVisible);
    if (plan.SelectedTab - 1 < w_.tsListView->count()) {
      w_.tsListView->setCurrentIndex(plan.SelectedTab - 1);
    }
  }
  setShown(w_.lvFolders, plan.DocListVisible);
  setShown(w_.lvSearchResults, plan.SearchListVisible);
  if (hooks_.SwitchTab) hooks_.SwitchTab();
  setShown(w_.imgSplitterH, plan.SplitterHVisible);
  setShown(w_.imgSplitterV, plan.SplitterVVisible);
  setShown(w_.CoolBar, plan.CoolBarVisible);
  // Takes the band's real height in pixels back into twips; the stored height serves only when
  // there is no band widget.
  const double bandHeight =
      w_.CoolBar != nullptr ? w_.CoolBar->height() * Metrics().py : panes_.CoolBar.Height;
  CoolBarHeightChanged(bandHeight);
  if (hooks_.SetMenusVisible) hooks_.SetMenusVisible(plan.MenusVisible);
  if (hooks_.SetState) hooks_.SetState();
}

void MainLayout::PlaceDragBars() {
  panes_.picSplitterH.Top = panes_.imgSplitterH.Top;
  panes_.picSplitterV.Left = panes_.imgSplitterV.Left;
  place(w_.picSplitterH, panes_.picSplitterH);
  place(w_.picSplitterV, panes_.picSplitterV);
  for (QWidget* bar : {w_.picSplitterH, w_.picSplitterV}) {
    if (bar == nullptr) continue;
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    // A widget that fills its own background paints with the Window role, so the button colour is
    // put there. DrawSplitterBar replaces it with the hatched brush at the start of a drag.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    bar->setPalette(palette);
  }
}

// The image is made at the bar's current size, so the bar must be placed before this call. Colours
// come from the application palette, because the bar's own palette is changed here.
void MainLayout::DrawSplitterBar(QWidget* bar) {
  if (bar == nullptr) return;
  const QPalette system = QGuiApplication::palette();
  const QImage image = SplitterBarImage(bar->width(), bar->height(), system.color(QPalette::Button),
                                        system.color(QPalette::Shadow));
  QPalette palette = bar->palette();
  palette.setBrush(QPalette::Window, QBrush(image));
  bar->setPalette(palette);
  bar->setAutoFillBackground(true);
}

// Serves two separate jobs: finishing a size restore once the window has a frame, and running the
// splitter drags. During a drag only the drag bar moves; the panes are arranged on release.
bool MainLayout::eventFilter(QObject* watched, QEvent* event) {
  if (pendingOuter_ && watched == w_.window && w_.window != nullptr) {
    const auto type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) {
      const QSize extra = frameExtra(w_.window);
      // With the frame still unknown, the request stays pending for the next move, resize or show
      // event.
      if (!extra.isNull()) {
        const QSize outer = *pendingOuter_;
        // Cleared before the resize below, so the resize event that it causes does not enter this
        // branch again.
        pendingOuter_.reset();
        w_.window->removeEventFilter(this);
        // A size set meanwhile by someone else (the first start's widening,
        // the user) stands.
        if (w_.window->size() == pendingClient_ && !w_.window->isMaximized() &&
            !w_.window->isFullScreen())
          w_.window->resize(std::max(1, outer.width() - extra.width()),
                            std::max(1, outer.height() - extra.height()));
      }
    }
    return QObject::eventFilter(watched, event);
  }
  const bool isV = watched == w_.imgSplitterV && w_.imgSplitterV != nullptr;
  const bool isH = watched == w_.imgSplitterH && w_.imgSplitterH != nullptr;
  if (!isV && !isH) return QObject::eventFilter(watched, event);
  const auto type = event->type();
  // Other events, a double-click among them, go on to the base class.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease) {
    return QObject::eventFilter(watched, event);
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const PaneMetrics m = Metrics();
  if (isV) {
    if (type == QEvent::MouseButtonPress) {
      panes_.picSplitterV = SplitterDrag::PressV(panes_, m);
      place(w_.picSplitterV, panes_.picSplitterV);
      DrawSplitterBar(w_.picSplitterV);
      setShown(w_.picSplitterV, true);
      dragV_ = true;
    } else if (type == QEvent::MouseMove && dragV_) {
      // The position is relative to the grip, which stays put during the drag, so MoveV can add it
      // to the grip's left edge. A negative offset is a pointer left of the grip.
      panes_.picSplitterV.Left = SplitterDrag::MoveV(panes_, m, mouse->position().x() * m.px);
      place(w_.picSplitterV, panes_.picSplitterV);
      if (w_.picSplitterV != nullptr) w_.picSplitterV->raise();
    } else if (type == QEvent::MouseButtonRelease && dragV_) {
      // The viewer is hidden while its container changes size and shown once its own layout has
      // been updated. The horizontal drag needs none of this, as it only divides the left column.
      if (hooks_.ShowViewer) hooks_.ShowViewer(false);
      const auto split = SplitterDrag::ReleaseV(panes_, m);
      ArrangePanes(split[0], split[1]);
      if (hooks_.UpdateViewerLayout) hooks_.UpdateViewerLayout();
      if (hooks_.ShowViewer) hooks_.ShowViewer(true);
      setShown(w_.picSplitterV, false);
      dragV_ = false;
    }
    // Mouse presses, moves and releases on a grip are consumed even when no drag is running.
    return true;
  }
  if (type == QEvent::MouseButtonPress) {
    panes_.picSplitterH = SplitterDrag::PressH(panes_);
    place(w_.picSplitterH, panes_.picSplitterH);
    DrawSplitterBar(w_.picSplitterH);
    setShown(w_.picSplitterH, true);
    dragH_ = true;
  } else if (type == QEvent::MouseMove && dragH_) {
    panes_.picSplitterH.Top = SplitterDrag::MoveH(panes_, mouse->position().y() * m.py);
    place(w_.picSplitterH, panes_.picSplitterH);
  } else if (type == QEvent::MouseButtonRelease && dragH_) {
    const auto split = SplitterDrag::ReleaseH(panes_, m);
    ArrangePanes(split[0], split[1]);
    setShown(w_.picSplitterH, false);
    dragH_ = false;
  }
  return true;
}

// Collects the present state in twips, lets LoadGeometryValues decide, then applies the result.
// Only the two grips are placed here; the other panes follow at the next arrangement.
void MainLayout::LoadGeometry() {
  if (w_.window == nullptr) return;
  const PaneMetrics m = Metrics();
  QScreen* screen =
      w_.window->screen() != nullptr ? w_.window->screen() : QGuiApplication::primaryScreen();
  GeometryNow now;
  now.ClientWidth = m.W;
  now.Panes = panes_;
  const QRect frame = w_.window->frameGeometry();
  now.Window = {frame.x() * m.px, frame.y() * m.py, frame.width() * m.px, frame.height() * m.py};
  const Qt::WindowStates state = w_.window->windowState();
  now.Maximised = state.testFlag(Qt::WindowMaximized);
  now.Normal = !now.Maximised && !state.testFlag(Qt::WindowMinimized);
  if (screen != nullptr) {
    now.ScreenWidth = screen->geometry().width() * m.px;
    now.ScreenHeight = screen->geometry().height() * m.py;
  }
  now.MinWidth = GetMinWidth() * m.px;
  now.MinHeight = GetMinHeight() * m.py;

  const GeometryLoaded loaded = LoadGeometryValues(now);
  panes_.imgSplitterV.Left = loaded.SplitterVLeft;
  panes_.imgSplitterH.Top = loaded.SplitterHTop;
  place(w_.imgSplitterV, panes_.imgSplitterV);
  place(w_.imgSplitterH, panes_.imgSplitterH);
  if (loaded.Window) {
    const QSize extra = frameExtra(w_.window);
    // move() sets the frame's corner, but resize() sets the client size, so only the size needs
    // the frame taken off.
    w_.window->move(static_cast<int>(std::lround(loaded.Window->Left / m.px)),
                    static_cast<int>(std::lround(loaded.Window->Top / m.py)));
    const QSize outer(static_cast<int>(std::lround(loaded.Window->Width / m.px)),
                      static_cast<int>(std::lround(loaded.Window->Height / m.py)));
    w_.window->resize(std::max(1, outer.width() - extra.width()),
                      std::max(1, outer.height() - extra.height()));
    // The size saved is the outer one; before the window manager has framed
    // the window its frame is unknown, so the outer size is set again once
    // the frame is there (else each start would add the frame once more).
    if (extra.isNull() && !w_.window->isVisible()) {
      // For a saved outer width of 800 and a later frame of 16, the window is 800 wide for now and
      // eventFilter brings it to 784. pendingClient_ records the size set here, so that a
      // different size later on is left alone.
      pendingOuter_ = outer;
      pendingClient_ = w_.window->size();
      w_.window->installEventFilter(this);
    }
  }
  // Only the maximised and minimised bits are cleared; other state bits stay as they are.
  Qt::WindowStates next = w_.window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
  if (loaded.Maximise) next |= Qt::WindowMaximized;
  w_.window->setWindowState(next);
}

void MainLayout::SaveGeometry(std::optional<std::array<double, 6>> columns, bool miEditVisible) {
  GeometrySaved saved;
  saved.Columns = columns;
  // The splits come from panes_, not from the widgets, so they are saved without pixel rounding.
  saved.SplitterVLeft = panes_.imgSplitterV.Left;
  saved.SplitterHTop = panes_.imgSplitterH.Top;
  if (w_.window != nullptr) {
    const PaneMetrics m = Metrics();
    const Qt::WindowStates state = w_.window->windowState();
    saved.Maximised = state.testFlag(Qt::WindowMaximized);
    saved.Normal = !saved.Maximised && !state.testFlag(Qt::WindowMinimized);
    const QRect frame = w_.window->frameGeometry();
    saved.Window = {frame.x() * m.px, frame.y() * m.py, frame.width() * m.px,
                    frame.height() * m.py};
  }
  // One bit for each visible part: tree 1, document list 2, band bar 4, edit menu item 8, search
  // list 16. Everything but the search list gives 15.
  saved.Layout = (shown(w_.tvFolders) ? 1 : 0) + (shown(w_.lvFolders) ? 2 : 0) +
                 (shown(w_.CoolBar) ? 4 : 0) + (miEditVisible ? 8 : 0) +
                 (shown(w_.lvSearchResults) ? 16 : 0);
  SaveGeometryValues(saved);
}

}  // namespace shell
