#pragma once
// Small pieces the capture dialogs share: a user-interface text by number
// with its default, and the editable word and name boxes.

#include <QComboBox>
#include <QString>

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

}  // namespace capture
