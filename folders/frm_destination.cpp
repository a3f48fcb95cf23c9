#include "folders/frm_destination.h"

frmDestination::frmDestination() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmDestination"));
  resize(GetMinWidth(), GetMinHeight());
  SubClass::SubclassDestination(this, this);
}

frmDestination::~frmDestination() { SubClass::UnsubclassDestination(this); }
