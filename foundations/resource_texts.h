#pragma once
// Texts of the resource library "trov5wui.dll" (libtrov5wui.so). The library
// stays loaded between texts only while its file is unchanged: one that went
// away or was replaced is loaded again, as a load per text would find it.

#include <QString>

namespace Resource {

// Longest text handed out; longer texts are cut here.
inline constexpr int kMaxTextLength = 1023;

// As Lanuage::GetText without the start-up progress step.
QString LoadResString(int number, const QString& defaultText);

}  // namespace Resource

namespace User {
// The text of `number`, or the number in decimal when there is none (the
// imaging control's error numbers are text numbers).
QString ResString(int number);
}  // namespace User
