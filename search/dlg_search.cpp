#include "search/dlg_search.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "database/state/database_globals.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"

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
  for (int i = 0; i < 5; ++i) {
    cmbWord[i] = new QComboBox(this);
    cmbWord[i]->setObjectName(QStringLiteral("cmbWord%1").arg(i));
    cmbWord[i]->setEditable(true);
    cmbWord[i]->hide();
  }
  cmbName = new QComboBox(this);
  cmbName->setObjectName(QStringLiteral("cmbName"));
  cmbName->setEditable(true);
  cmbName->hide();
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

void dlgSearch::SetWords(const WordSource& words) {
  if (g_sOpenDatabase.isEmpty() || !words) return;
  std::int32_t number = 0;
  QString description;
  const QStringList list = words(number, description);
  if (number != 0) {
    User::WriteLog(QStringLiteral("Error setting search strings. ") + description +
                       QStringLiteral(" Code: ") + QString::number(number),
                   true, LOG_ERROR);
    User::ShowWarning(Lanuage::GetText(536, QStringLiteral("An error occured while reading the "
                                                           "searchstrings.")),
                      QString(), number);
    return;
  }
  for (QComboBox* box : cmbWord) {
    box->clear();
    box->addItems(list);
  }
  cmbName->clear();
  cmbName->addItems(list);
}

void dlgSearch::DoRefresh() {
  for (QComboBox* box : cmbWord) box->setEditText(QString());
  cmbName->setEditText(QString());
}
