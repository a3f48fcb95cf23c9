#pragma once
// The scan and import dialog. So far it carries the field captions of the
// open database, refreshed whenever they are saved.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "foundations/field_labels.h"

class QComboBox;
class QLabel;

class dlgNewPic : public QDialog, public User::CaptionHost {
  Q_OBJECT
 public:
  explicit dlgNewPic(QWidget* owner = nullptr);
  ~dlgNewPic() override;

  // The eight captions: the open database's (bDefaults False, when it has a
  // labels file) or the standard ones.
  void SetSearchDescription(bool& bDefaults) override;

  // The words of the open main database's word list, in order; on failure
  // errorNumber is set (non-zero). Empty when no database is open.
  using WordSource =
      std::function<QStringList(std::int32_t& errorNumber, QString& errorDescription)>;

  // Refills the five word lists and both name lists from `words` when a
  // main database is open, then selects the first name of the list-only
  // box; a failure is logged in red and shown as text 536.
  void SetSearchWords(const WordSource& words);

  QLabel* lblName = nullptr;
  std::array<QLabel*, 5> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
  std::array<QComboBox*, 5> cmbWord{};
  // 0: the list-only name box, 1: the free-text one.
  std::array<QComboBox*, 2> cmbName{};
};
