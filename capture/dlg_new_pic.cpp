#include "capture/dlg_new_pic.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "database/state/database_globals.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"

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
  for (int i = 0; i < 5; ++i) {
    cmbWord[i] = new QComboBox(this);
    cmbWord[i]->setObjectName(QStringLiteral("cmbWord%1").arg(i));
    cmbWord[i]->setEditable(true);
    cmbWord[i]->hide();
  }
  for (int i = 0; i < 2; ++i) {
    cmbName[i] = new QComboBox(this);
    cmbName[i]->setObjectName(QStringLiteral("cmbName%1").arg(i));
    cmbName[i]->setEditable(i == 1);
    cmbName[i]->hide();
  }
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

void dlgNewPic::SetSearchWords(const WordSource& words) {
  if (g_sOpenDatabase.isEmpty() || !words) return;
  std::int32_t number = 0;
  QString description;
  const QStringList list = words(number, description);
  if (number != 0) {
    User::WriteLog(QStringLiteral("Error updating predefined key words: ") +
                       QString::number(number),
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
  for (QComboBox* box : cmbName) {
    box->clear();
    box->addItems(list);
  }
  if (cmbName[0]->count() > 0) cmbName[0]->setCurrentIndex(0);
}
