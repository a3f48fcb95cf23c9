#pragma once
// The search dialog. So far it carries the field captions of the open
// database for the name, postal code and notes; its word boxes keep their
// own caption.

#include <QDialog>
#include <array>

#include "foundations/field_labels.h"

class QLabel;
class QLineEdit;

class dlgSearch : public QDialog, public User::CaptionHost {
  Q_OBJECT
 public:
  explicit dlgSearch(QWidget* owner = nullptr);
  ~dlgSearch() override;

  // The captions of lblName, lblPostal and lblNotes: the open database's
  // (bDefaults False, when it has a labels file) or the standard ones.
  void SetSearchDescription(bool& bDefaults) override;

  QLabel* lblName = nullptr;
  std::array<QLabel*, 4> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
  // The barcode field; usable while the recognition engine is ready.
  QLineEdit* txtBarcode = nullptr;
  QLabel* lblBarcode = nullptr;
};
