#pragma once
// The scan and import dialog. So far it carries the field captions of the
// open database, refreshed whenever they are saved.

#include <QDialog>
#include <array>

#include "foundations/field_labels.h"

class QLabel;

class dlgNewPic : public QDialog, public User::CaptionHost {
  Q_OBJECT
 public:
  explicit dlgNewPic(QWidget* owner = nullptr);
  ~dlgNewPic() override;

  // The eight captions: the open database's (bDefaults False, when it has a
  // labels file) or the standard ones.
  void SetSearchDescription(bool& bDefaults) override;

  QLabel* lblName = nullptr;
  std::array<QLabel*, 5> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
};
