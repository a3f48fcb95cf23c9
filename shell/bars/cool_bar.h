#pragma once
// The band bar across the top of the main window: bands in one row, each
// holding one child control, with its own Visible flag, minimum width and
// width (twips). Bands count from 1; removing one moves the later ones down.

#include <QWidget>
#include <vector>

namespace shell {

class CoolBar : public QWidget {
  Q_OBJECT
 public:
  // Every band is at least this high.
  static constexpr double kMinHeightTwips = 330;

  explicit CoolBar(QWidget* parent = nullptr);

  // Adds a band at the end holding `child` (which becomes the bar's child).
  void AddBand(QWidget* child, double widthTwips, double minWidthTwips);
  int BandCount() const { return static_cast<int>(bands_.size()); }

  // All of these throw IndexOutOfBounds for a band that does not exist.
  QWidget* Child(int band) const;
  bool BandVisible(int band) const;
  void SetBandVisible(int band, bool visible);
  double BandWidth(int band) const;
  void SetBandWidth(int band, double twips);
  double BandMinWidth(int band) const;
  void SetBandMinWidth(int band, double twips);
  void RemoveBand(int band);

  // Places the bands again (the band bar's refresh).
  void Refresh();
  // Height in twips.
  double HeightTwips() const;

 signals:
  // The bar's height changed (twips); the window lays its panes out again.
  void HeightChanged(double heightTwips);

 private:
  struct Band {
    QWidget* child;
    bool visible = true;
    double width;
    double minWidth;
  };
  Band& at(int band);
  const Band& at(int band) const;

  std::vector<Band> bands_;
  int height_ = 0;
};

// Pixels of a band's grip before its child.
inline constexpr int kBandGripPixels = 6;

}  // namespace shell
