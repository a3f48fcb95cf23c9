#pragma once
// The destination-folder dialog as far as its size goes: it cannot be made
// smaller than 390 by 280 pixels. It has no parent, so it stays usable while
// the main window is busy.

#include <QDialog>

#include "foundations/sub_class.h"

class frmDestination : public QDialog, public SubClass::MinimumSizeSource {
  Q_OBJECT
 public:
  frmDestination();
  ~frmDestination() override;

  int GetMinWidth() const override { return 390; }
  int GetMinHeight() const override { return 280; }
};
