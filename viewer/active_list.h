#pragma once
// The document list on show (lvActiveRef) as page and item navigation uses
// it. Items are numbered from 1.

namespace viewer {

class ActiveList {
 public:
  virtual ~ActiveList() = default;
  virtual int ItemCount() const = 0;
  // Index of the selected item (the first when several are), 0 when none.
  virtual int SelectedIndex() const = 0;
  // Selects item n alone.
  virtual void SelectOnlyItem(int n) = 0;
  virtual void EnsureVisible(int n) = 0;
  // Shows item n as a click on it would.
  virtual void ItemClick(int n) = 0;
};

}  // namespace viewer
