#pragma once
// Small pieces the capture dialogs share: a user-interface text by number
// with its default, and the editable word and name boxes.

#include <QComboBox>
#include <QLabel>
#include <QString>
#include <array>
#include <vector>

#include "foundations/field_labels.h"
#include "foundations/lanuage.h"

namespace capture {

inline QString text(int id, const char* fallback) {
  return Lanuage::GetText(id, QString::fromUtf8(fallback));
}

// An editable box whose typed text is never added to its list.
inline QComboBox* editableCombo(QWidget* parent, const QString& name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

// The open archive's field captions (or the standard ones) on a document
// form's labels.
inline void SetFieldCaptions(QWidget* form, QLabel* name, const std::array<QLabel*, 5>& words,
                             QLabel* postal, QLabel* notes, bool& bDefaults) {
  QString nameText, postalText, notesText;
  std::array<QString, 6> wordTexts;
  User::GetSearchDescriptionLabels(form, nameText, wordTexts, postalText, notesText, bDefaults);
  name->setText(nameText);
  for (int i = 0; i < 5; ++i) words[i]->setText(wordTexts[i]);
  postal->setText(postalText);
  notes->setText(notesText);
}

// Fills every box with the open archive's predefined words, in the
// archive's order. Nothing without an open archive; a failure is logged in
// red and its number returned (0 when read).
int FillWordBoxes(const std::vector<QComboBox*>& boxes);

}  // namespace capture
