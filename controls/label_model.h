#pragma once
// TrovLabel's state and the rules its window follows, without a widget:
// the properties with their defaults, the focus and hover flags, what each
// message does to them, and the colour and underline the text is drawn
// with.

#include <QString>
#include <cstdint>
#include <optional>

namespace controls {

class LabelModel {
 public:
  // Stock properties.
  std::uint32_t backColor = 0;
  std::int32_t borderStyle = 0;
  std::int32_t drawStyle = 1;
  std::uint32_t foreColor = 0xFFFFFF;
  std::int32_t tabStop = 0;                                      // the 16-bit value, sign-extended
  std::optional<QString> caption = QStringLiteral("TrovLabel");  // none: a null string
  // Custom properties.
  std::uint32_t activeColor = 0x0000FF;
  std::int32_t refreshRate = 75;  // the 16-bit value, sign-extended
  std::int32_t isStatic = 0;
  std::uint32_t focusColor = 0xCCCCCC;
  std::int32_t enterActivates = 1;

  bool Focus() const { return focus_; }
  bool Hover() const { return hover_; }

  void FocusGained() { focus_ = isStatic == 0; }
  void FocusLost() { focus_ = false; }
  // A mouse move: true when it set the hover flag (then the label redraws).
  bool MouseMoved();
  // The poll found the pointer outside: true when that cleared the flag.
  bool PointerOutside();
  bool EnterClicks() const { return enterActivates != 0; }
  // The poll interval in milliseconds; 0 or below polls every millisecond.
  int PollInterval() const { return refreshRate > 0 ? refreshRate : 1; }
  bool Polls() const { return isStatic == 0; }

  struct TextLook {
    std::uint32_t color;
    std::optional<bool> underline;  // none: the font's underline is left alone
  };
  TextLook Look() const;

  // A mouse position word as the events carry it: unsigned 16 bits.
  static std::int32_t PositionWord(int coordinate) { return coordinate & 0xFFFF; }

 private:
  bool focus_ = false;
  bool hover_ = false;
};

}  // namespace controls
