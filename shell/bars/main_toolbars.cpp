/*
 * Builds eight toolbars into one band bar and keeps their buttons, bands and widths in step with
 * the mode flags. The constructor creates the widgets, BuildToolbars fills them, and SetToolbars
 * applies visibility before it measures, because the widths come from the buttons still visible.
 * Toolbars count from 0 but bands and button positions from 1, so Toolbar(4), inside FrameZoom(0),
 * belongs to band 5. A click arrives as toolbar index and position and leaves as the button's Tag.
 */
#include "shell/bars/main_toolbars.h"

#include <QLineEdit>
#include <QToolButton>
#include <cmath>
#include <exception>
#include <functional>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/ui/twips.h"
#include "shell/bars/toolbar_pictures.h"
#include "shell/bars/toolbar_specs.h"
#include "shell/menus/main_menus.h"

namespace shell {

namespace {

// Design widths of the eight bands, twips.
constexpr double kBandWidths[] = {375, 375, 375, 375, 8385, 7005, 7005, 8730};

// A step that fails writes one red line with the error's number.
void loggedStep(const std::function<void()>& step) {
  // A failure ends only its own step: the caller goes on with the next one, and whatever the step
  // had already changed stays changed.
  try {
    step();
  } catch (const IndexOutOfBounds&) {
    User::WriteLog("Error building interface: " + QString::number(IndexOutOfBounds::kNumber), true,
                   LOG_ERROR);
  } catch (const std::exception&) {
    User::WriteLog("Error building interface: 5", true, LOG_ERROR);
  }
}

void silentStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

// The band bar draws nothing while the toolbars change; released on every path.
class UpdatesLock {
 public:
  explicit UpdatesLock(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
  // Updates are a plain flag, not a count, so an inner lock on the same widget would switch
  // painting back on before the outer one ends.
  ~UpdatesLock() { widget_->setUpdatesEnabled(true); }
  UpdatesLock(const UpdatesLock&) = delete;
  UpdatesLock& operator=(const UpdatesLock&) = delete;

 private:
  QWidget* widget_;
};

// Rounds to the nearest pixel: at 15 twips a pixel, 220 twips is 14.67 and becomes 15, where a
// bare cast would give 14.
int pixelsX(double twips) { return static_cast<int>(std::lround(ui::twipsToPixelsX(twips))); }
int pixelsY(double twips) { return static_cast<int>(std::lround(ui::twipsToPixelsY(twips))); }

void placeTwips(QWidget* widget, const TwipRect& r) {
  widget->setGeometry(pixelsX(r.Left), pixelsY(r.Top), pixelsX(r.Width), pixelsY(r.Height));
}

}  // namespace

MainToolbars::MainToolbars(QWidget* parent) : QObject(parent) {
  coolBar_ = new shell::CoolBar(parent);
  frameZoom0_ = new QWidget;
  frameZoom0_->setObjectName(QStringLiteral("FrameZoom(0)"));
  frameZoom0_->resize(pixelsX(frame0Width_), kBarHeightPixels);
  for (int i = 0; i < 8; ++i) {
    // Only Toolbar(4) gets its parent here; the others are taken over by the band bar in AddBand.
    toolbars_[i] = new shell::Toolbar(i, i == 4 ? frameZoom0_ : nullptr);
    connect(toolbars_[i], &shell::Toolbar::ButtonClick, this, [this](int index, int position) {
      const auto tag = toolbars_[index]->Buttons(position).Tag();
      if (tag) emit ButtonClick(*tag);
    });
  }
  frameZoom1_ = new ZoomFrame(frameZoom0_);
  placeTwips(frameZoom1_, frame1Place_);
  cmbZoom_ = new QLineEdit(frameZoom1_);
  cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
  cmbZoom_->setFrame(false);
  cmbZoom_->setText(QStringLiteral("100 %"));
  placeTwips(cmbZoom_, cmbZoomPlace_);
  // Has index 0 like Toolbar(0), but it is not in toolbars_ and its clicks are not connected here,
  // so they cannot be mistaken for that toolbar's commands.
  dropDown_ = new shell::Toolbar(0, frameZoom1_);
  dropDown_->setObjectName(QStringLiteral("ToolbarDropDown"));
  ToolbarButton& arrow = dropDown_->Add(QString());
  if (auto* button = qobject_cast<QToolButton*>(arrow.Widget())) {
    button->setIcon(QIcon(DropDownPicture()));
  }
  dropDownPlace_ = {0, 0, arrow.Width(), ui::pixelsToTwipsY(kBarHeightPixels)};
  dropDown_->SetWidthTwips(arrow.Width());

  // Band n holds Toolbar(n - 1), except band 5, which holds FrameZoom(0) with Toolbar(4) inside
  // it.
  QWidget* children[] = {toolbars_[0], toolbars_[1], toolbars_[2], toolbars_[3],
                         frameZoom0_,  toolbars_[5], toolbars_[6], toolbars_[7]};
  for (int band = 0; band < 8; ++band) {
    coolBar_->AddBand(children[band], kBandWidths[band], band == 0 ? 45 : 0);
  }
}

MainToolbars::~MainToolbars() = default;

shell::Toolbar* MainToolbars::Toolbar(int index) const {
  return index >= 0 && index < 8 ? toolbars_[index] : nullptr;
}

QWidget* MainToolbars::FrameZoom(int index) const {
  return index == 0 ? frameZoom0_ : index == 1 ? frameZoom1_ : nullptr;
}

void MainToolbars::addButton(int toolbar, const char* key, int textId, const char* tip,
                             std::int16_t tag, ButtonStyle style) {
  ToolbarButton& b = toolbars_[toolbar]->Add(QString::fromUtf8(key), style);
  // Separators and placeholders take up a position but get no Tag here, so searches and rules by
  // Tag pass over them.
  if (style == ButtonStyle::Separator || style == ButtonStyle::Placeholder) return;
  b.SetToolTipText(Lanuage::GetText(textId, QString::fromUtf8(tip)));
  b.SetTag(tag);
}

void MainToolbars::addButtons(int toolbar) {
  for (const ButtonSpec& b : ToolbarSpecs(toolbar)) {
    addButton(toolbar, b.key, b.textId, b.tip, b.tag, b.style);
  }
}

void MainToolbars::LayOutZoomBox() {
  // The shell:: prefix picks the free function, since the bare name would find this method. Its
  // results are stored back, so a later call starts from the last layout and not from the design
  // places.
  const ZoomBoxPlaces z =
      shell::LayOutZoomBox(cmbZoomPlace_, dropDownPlace_, dropDown_->Buttons(1).Width(),
                           ui::twipsPerPixelX(), ui::twipsPerPixelY());
  cmbZoomPlace_ = z.cmbZoom;
  dropDownPlace_ = z.ToolbarDropDown;
  frame1Place_.Width = z.FrameWidth;
  placeZoomBox();
  DrawZoomBoxBorder();
}

void MainToolbars::placeZoomBox() {
  placeTwips(cmbZoom_, cmbZoomPlace_);
  placeTwips(dropDown_, dropDownPlace_);
  placeTwips(frameZoom1_, frame1Place_);
  frameZoom1_->raise();
}

void MainToolbars::DrawZoomBoxBorder() {
  // Works the layout out again from the stored places but uses only the border lines; no place is
  // changed.
  const ZoomBoxPlaces z = shell::LayOutZoomBox(cmbZoomPlace_, dropDownPlace_, dropDownPlace_.Width,
                                               ui::twipsPerPixelX(), ui::twipsPerPixelY());
  frameZoom1_->SetBorder(z.lineBorder);
}

void MainToolbars::BuildToolbars(MainMenus& menus) {
  for (int toolbar : {0, 2, 1, 3}) addButtons(toolbar);
  // Must come before toolbar 4 is filled: the callback sets frame1Place_.Width, from which the gap
  // below gets its size.
  menus.BuildZoomMenu([this] { LayOutZoomBox(); });

  addButton(4, "IMG_ZOOMOUT", 153, "Zoom out", 31, ButtonStyle::Default);
  frame1Place_.Left = toolbars_[4]->Buttons(1).Width() + 30;
  placeZoomBox();
  ToolbarButton& gap = toolbars_[4]->Add(QString(), ButtonStyle::Placeholder);
  // Reserves room for the zoom frame between the two zoom buttons. At 15 twips a pixel, a frame of
  // 1455 needs a gap of 1485, which matches the 30 twips added to Left above.
  gap.SetWidth(frame1Place_.Width + 2 * ui::twipsPerPixelX());
  addButton(4, "IMG_ZOOMIN", 154, "Zoom in", 30, ButtonStyle::Default);
  addButton(4, "IMG_ZOOMFIT", 155, "Fit in window", 32, ButtonStyle::Check);
  addButton(4, "IMG_ZOOMWIDTH", 156, "Fit width", 33, ButtonStyle::Check);
  // The placeholder counts as position 2, so position 5 is "Fit width".
  toolbars_[4]->Buttons(5).SetValue(true);
  frameZoom1_->raise();

  addButtons(5);

  // Outside command mode toolbars 6 and 7 stay empty, and SetToolbars removes their bands.
  if (g_bEcfMode) {
    const std::pair<const char*, std::int16_t> answers[] = {{"OK", 100}, {"Annuleren", 101}};
    for (int i = 0; i < 2; ++i) {
      shell::Toolbar* bar = toolbars_[6 + i];
      bar->SetTextOnly(true);
      ToolbarButton& b = bar->Add(QString());
      b.SetCaption(QString::fromUtf8(answers[i].first) + QStringLiteral("      "));
      b.SetTag(answers[i].second);
      b.SetToolTipText(QString());
    }
  }
}

double MainToolbars::childWidth(QWidget* child) const {
  // Widths held in twips are preferred because a trip through whole pixels loses precision: at 15
  // twips a pixel, 100 twips becomes 7 pixels and returns as 105.
  if (child == frameZoom0_) return frame0Width_;
  if (auto* bar = qobject_cast<shell::Toolbar*>(child)) return bar->WidthTwips();
  return ui::pixelsToTwipsX(child->width());
}

void MainToolbars::SetToolbars(std::optional<bool> bAdminMode) {
  const bool passed = bAdminMode.has_value();
  const bool E = g_bEcfMode;
  const bool R = ReaderEdition;
  UpdatesLock lock(coolBar_);

  const ToolbarPlan plan = PlanToolbarVisibility(E, R, bAdminMode);
  if (passed) {
    loggedStep([&] {
      for (shell::Toolbar* bar : toolbars_) {
        for (int p = 1; p <= bar->ButtonCount(); ++p) {
          ToolbarButton& b = bar->Buttons(p);
          if (b.Tag() && IsAdminOnlyTag(*b.Tag())) b.SetVisible(*bAdminMode);
        }
      }
    });
  }
  // Runs after the rule by Tag, so a position rule wins where both touch the same button.
  loggedStep([&] {
    for (const ButtonVisibility& v : plan.PositionRules) {
      toolbars_[v.toolbar]->Buttons(v.position).SetVisible(v.visible);
    }
  });
  loggedStep([&] {
    for (const auto& [band, visible] : plan.Bands) coolBar_->SetBandVisible(band, visible);
  });

  // The answer bands end up hidden in command mode too, until SetAnswerBandsVisible shows them.
  // After an earlier call has removed them, at() throws here, hence a silent step for each.
  silentStep([&] { coolBar_->SetBandVisible(8, false); });
  silentStep([&] { coolBar_->SetBandVisible(7, false); });
  if (!E) {
    // Removing band 7 moves band 8 down into its place, so the same number removes both.
    silentStep([&] { coolBar_->RemoveBand(7); });
    silentStep([&] { coolBar_->RemoveBand(7); });
  }
  // Needs the final button visibility from the steps above; a toolbar with no visible button gets
  // width 0.
  silentStep([&] {
    for (shell::Toolbar* bar : toolbars_) {
      double width = 0;
      for (int p = 1; p <= bar->ButtonCount(); ++p) {
        const ToolbarButton& b = bar->Buttons(p);
        if (b.Visible()) width += b.Width();
      }
      bar->SetWidthTwips(width);
    }
  });
  silentStep([&] {
    // Has to precede the band loop, where childWidth returns frame0Width_ for band 5.
    frame0Width_ = toolbars_[4]->WidthTwips();
    frameZoom0_->resize(pixelsX(frame0Width_), kBarHeightPixels);
  });
  silentStep([&] {
    for (int band = 1; band <= coolBar_->BandCount(); ++band) {
      const double width = childWidth(coolBar_->Child(band));
      coolBar_->SetBandMinWidth(band, width);
      coolBar_->SetBandWidth(band, width);
    }
  });
  // The width setters do not place anything themselves, so the new widths take effect here.
  silentStep([&] { coolBar_->Refresh(); });
  silentStep([&] {
    coolBar_->SetBandMinWidth(5, toolbars_[4]->WidthTwips());
    coolBar_->SetBandWidth(5, toolbars_[4]->WidthTwips());
    coolBar_->Refresh();
  });
}

ToolbarButton* MainToolbars::GetToolbarButton(std::int16_t tag, std::int16_t index) const {
  auto search = [tag](const shell::Toolbar* bar) -> ToolbarButton* {
    for (int p = 1; p <= bar->ButtonCount(); ++p) {
      ToolbarButton& b = bar->Buttons(p);
      if (b.Tag() && *b.Tag() == tag) return &b;
    }
    return nullptr;
  };
  // Searches toolbars_ and not the bands, so hidden buttons and those of removed bands are found
  // too. With a repeated Tag the lowest toolbar and position wins.
  if (index == -1) {
    for (const shell::Toolbar* bar : toolbars_) {
      if (ToolbarButton* b = search(bar)) return b;
    }
    return nullptr;
  }
  const shell::Toolbar* bar = Toolbar(index);
  return bar != nullptr ? search(bar) : nullptr;
}

void MainToolbars::SetAllEnabled(bool enabled) {
  coolBar_->setEnabled(enabled);
  // Each toolbar gets its own flag, and Qt keeps an explicitly disabled child disabled when its
  // parent is enabled, so undo this through the same method.
  for (shell::Toolbar* bar : toolbars_) bar->setEnabled(enabled);
}

void MainToolbars::SetAnswerBandsVisible(bool visible) {
  if (visible) {
    // Separate steps, so a failure on one band does not keep the other from being tried.
    silentStep([&] { coolBar_->SetBandVisible(7, true); });
    silentStep([&] { coolBar_->SetBandVisible(8, true); });
  } else {
    silentStep([&] { coolBar_->SetBandVisible(8, false); });
    silentStep([&] { coolBar_->SetBandVisible(7, false); });
  }
}

}  // namespace shell
