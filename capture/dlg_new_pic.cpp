#include "capture/dlg_new_pic.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

dlgNewPic::dlgNewPic(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgNewPic"));
  auto* layout = new QFormLayout(this);
  auto addRow = [&](const QString& name) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    layout->addRow(label, new QLineEdit(this));
    return label;
  };
  lblName = addRow(QStringLiteral("lblName"));
  for (int i = 0; i < 5; ++i) lblWord[i] = addRow(QStringLiteral("lblWord%1").arg(i));
  lblPostal = addRow(QStringLiteral("lblPostal"));
  lblNotes = addRow(QStringLiteral("lblNotes"));
  bool defaults = false;
  SetSearchDescription(defaults);
  User::AddCaptionHost(this);
}

dlgNewPic::~dlgNewPic() { User::RemoveCaptionHost(this); }

void dlgNewPic::SetSearchDescription(bool& bDefaults) {
  QString name, postalCode, notes;
  std::array<QString, 6> words;
  User::GetSearchDescriptionLabels(this, name, words, postalCode, notes, bDefaults);
  lblName->setText(name);
  for (int i = 0; i < 5; ++i) lblWord[i]->setText(words[i]);
  lblPostal->setText(postalCode);
  lblNotes->setText(notes);
}
