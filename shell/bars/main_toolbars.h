#pragma once
// The toolbars part of the main window: the band bar CoolBar with eight
// bands, the toolbars Toolbar(0) to Toolbar(7) whose buttons carry their
// command id as Tag, and the zoom box (FrameZoom(0) holding Toolbar(4) and
// FrameZoom(1) with cmbZoom, ToolbarDropDown and the border lines).
//
// The main window calls: BuildToolbars once while loading (load step 10, the
// end of the list set-up); SetToolbars(m_bAdminMode) at load step 16 and from
// SetUserMode, each time right before the menus' SetMenus; GetToolbarButton
// wherever a command's button is pressed, released or enabled;
// SetAnswerBandsVisible from SetWaitState. A click on a button with a Tag
// is reported by ButtonClick for the dispatcher. User-interface thread only.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "shell/bars/cool_bar.h"
#include "shell/bars/toolbar.h"
#include "shell/bars/zoom_box.h"

class QLineEdit;

namespace shell {

class MainMenus;

class MainToolbars : public QObject {
  Q_OBJECT
 public:
  // Creates the band bar as a child of `parent` (the main window's client
  // area) with its eight bands and the design-time zoom box.
  explicit MainToolbars(QWidget* parent);
  ~MainToolbars() override;

  shell::CoolBar* CoolBar() const { return coolBar_; }
  shell::Toolbar* Toolbar(int index) const;  // 0 to 7; nullptr outside
  QWidget* FrameZoom(int index) const;       // 0 or 1
  ZoomFrame* ZoomBox() const { return frameZoom1_; }
  QLineEdit* cmbZoom() const { return cmbZoom_; }
  shell::Toolbar* ToolbarDropDown() const { return dropDown_; }

  // frmMain.BuildToolbars: toolbars 0, 2, 1 and 3, the zoom menu with the
  // zoom box (menus.BuildZoomMenu), toolbar 4 around the box, toolbar 5,
  // and in command mode the two answer buttons.
  void BuildToolbars(MainMenus& menus);
  // frmMain.SetToolbars: admin rule by Tag (only when an argument is given),
  // position rules, band visibility, answer bands hidden (outside command
  // mode removed), widths from the visible buttons. The band bar does not
  // repaint in between, on every path.
  void SetToolbars(std::optional<bool> bAdminMode = std::nullopt);
  // frmMain.GetToolbarButton: the first button whose Tag is `tag`, on
  // toolbar `index` or, for -1, on every toolbar in order; nullptr if none.
  ToolbarButton* GetToolbarButton(std::int16_t tag, std::int16_t index) const;
  // The zoom box's layout steps of BuildZoomMenu, ending with the border.
  void LayOutZoomBox();
  // frmMain.DrawZoomBoxBorder.
  void DrawZoomBoxBorder();
  // The band bar and every toolbar enabled or disabled together (the first
  // activation's steps 3 and 15).
  void SetAllEnabled(bool enabled);
  // The wait state's bands: 7 then 8 shown, or 8 then 7 hidden.
  void SetAnswerBandsVisible(bool visible);

  // Design and zoom box places in twips.
  TwipRect CmbZoomPlace() const { return cmbZoomPlace_; }
  TwipRect DropDownPlace() const { return dropDownPlace_; }
  TwipRect ZoomFramePlace() const { return frame1Place_; }
  double FrameZoom0Width() const { return frame0Width_; }

 signals:
  // A click on a button whose Tag holds a command id.
  void ButtonClick(std::int16_t tag);

 private:
  void addButtons(int toolbar);
  void addButton(int toolbar, const char* key, int textId, const char* tip, std::int16_t tag,
                 ButtonStyle style);
  void placeZoomBox();
  double childWidth(QWidget* child) const;

  shell::CoolBar* coolBar_ = nullptr;
  std::array<shell::Toolbar*, 8> toolbars_{};
  QWidget* frameZoom0_ = nullptr;
  ZoomFrame* frameZoom1_ = nullptr;
  QLineEdit* cmbZoom_ = nullptr;
  shell::Toolbar* dropDown_ = nullptr;
  TwipRect cmbZoomPlace_{120, 45, 615, 220};
  TwipRect dropDownPlace_{};
  TwipRect frame1Place_{0, 0, 1455, 330};
  double frame0Width_ = 8385;
};

}  // namespace shell
