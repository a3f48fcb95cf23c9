#pragma once
// The mouse buttons QTest holds. QTest keeps the buttons a test pressed for
// the rest of the process, and so does QApplication: a later test's click
// would come with them still held, and a scroll bar, a list or a drag then
// takes it for another gesture. Which test runs next depends on the order
// (--gtest_shuffle), so every test lets go of what it pressed.

#include <gtest/gtest.h>

namespace testsupport {

// Lets go of every button QTest holds, as a user's release over none of our
// widgets: for a press that opened a pop-up menu or closed the window it was
// made on, where no widget is left to take the release.
void releaseMouseButtons();

// Fails a test that ends with a button held and lets go of it for the tests
// after it. Installed by the test main.
class MouseButtonsCheck : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo& test) override;
};

}  // namespace testsupport
