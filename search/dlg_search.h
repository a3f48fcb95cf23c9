#pragma once
// The search dialog. So far it carries the field captions of the open
// database for the name, postal code and notes; its word boxes keep their
// own caption.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "foundations/field_labels.h"

class QComboBox;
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

  // The words of the open main database's word list, in order; on failure
  // errorNumber is set (non-zero) with its description. Empty when no
  // database is open.
  using WordSource =
      std::function<QStringList(std::int32_t& errorNumber, QString& errorDescription)>;

  // Refills the five word lists and the name list from `words` when a main
  // database is open; a failure is logged in red and shown as text 536.
  void SetWords(const WordSource& words);
  // Clears every search field.
  void DoRefresh();

  QLabel* lblName = nullptr;
  std::array<QLabel*, 4> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
  std::array<QComboBox*, 5> cmbWord{};
  QComboBox* cmbName = nullptr;
  // The barcode field; usable while the recognition engine is ready.
  QLineEdit* txtBarcode = nullptr;
  QLabel* lblBarcode = nullptr;
};
