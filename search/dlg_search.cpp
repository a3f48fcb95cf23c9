#include "search/dlg_search.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "foundations/lanuage.h"

dlgSearch::dlgSearch(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgSearch"));
  auto* layout = new QFormLayout(this);
  auto addRow = [&](const QString& name) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    layout->addRow(label, new QLineEdit(this));
    return label;
  };
  lblName = addRow(QStringLiteral("lblName"));
  for (int i = 0; i < 4; ++i) {
    lblWord[i] = addRow(QStringLiteral("lblWord%1").arg(i));
    lblWord[i]->setText(Lanuage::GetText(410 + i, QStringLiteral("Word:")));
  }
  lblPostal = addRow(QStringLiteral("lblPostal"));
  lblNotes = addRow(QStringLiteral("lblNotes"));
  lblBarcode = new QLabel(QStringLiteral("Barcode:"), this);
  lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
  txtBarcode = new QLineEdit(this);
  txtBarcode->setObjectName(QStringLiteral("txtBarcode"));
  layout->addRow(lblBarcode, txtBarcode);
  bool defaults = false;
  SetSearchDescription(defaults);
  User::AddCaptionHost(this);
}

dlgSearch::~dlgSearch() { User::RemoveCaptionHost(this); }

void dlgSearch::SetSearchDescription(bool& bDefaults) {
  QString name, postalCode, notes;
  std::array<QString, 6> words;
  User::GetSearchDescriptionLabels(this, name, words, postalCode, notes, bDefaults);
  lblName->setText(name);
  lblPostal->setText(postalCode);
  lblNotes->setText(notes);
}
