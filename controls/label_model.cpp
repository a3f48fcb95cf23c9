/*
 * Turns pointer moves and polls into one hover flag and derives the text's look from the flags and
 * properties; hover outranks focus for the colour.
 */
#include "controls/label_model.h"

namespace controls {

bool LabelModel::MouseMoved() {
  if (isStatic != 0 || hover_) return false;
  hover_ = true;
  return true;
}

bool LabelModel::PointerOutside() {
  if (!hover_) return false;
  hover_ = false;
  return true;
}

LabelModel::TextLook LabelModel::Look() const {
  if (isStatic != 0) return {foreColor, std::nullopt};
  TextLook look{hover_ ? activeColor : (focus_ ? focusColor : foreColor), std::nullopt};
  if (enterActivates != 0) look.underline = focus_;
  return look;
}

}  // namespace controls
