/*
 * Checks the text, title, icon and buttons of the error and warning boxes. An answerer stands in
 * for the user, so that the modal boxes return and can be examined afterwards.
 */
#include "foundations/message_boxes.h"

#include <gtest/gtest.h>

#include "testsupport/message_box_answerer.h"

namespace {

TEST(ErrorAndWarningBoxes, DefaultTitleAndCodeSuffix) {
  struct Case {
    bool error;
    const char* text;
    const char* title;
    std::int32_t code;
    const char* shownText;
    const char* shownTitle;
  };
  // An empty title becomes "Error..." for warnings too. The code is added only above 0: 3051
  // appends a blank line and "Code: 3051", while -5 leaves the text as it is.
  const Case cases[] = {
      {true, "Disk gone", "", 0, "Disk gone", "Error..."},
      {true, "Locked", "", 3051, "Locked\r\n\r\nCode: 3051", "Error..."},
      {true, "Own title", "Opening...", 1, "Own title\r\n\r\nCode: 1", "Opening..."},
      {false, "Careful", "", -5, "Careful", "Error..."},
      {false, "Careful", "Low disk space...", 53, "Careful\r\n\r\nCode: 53", "Low disk space..."},
  };
  for (const Case& c : cases) {
    testsupport::MessageBoxAnswerer answerer;
    if (c.error) {
      User::ShowError(c.text, c.title, c.code);
    } else {
      User::ShowWarning(c.text, c.title, c.code);
    }
    // Stops here without a box, since the next line reads the first one.
    ASSERT_EQ(answerer.boxes().size(), 1) << c.text;
    const auto& box = answerer.boxes()[0];
    EXPECT_EQ(box.text, c.shownText);
    EXPECT_EQ(box.title, c.shownTitle);
    EXPECT_EQ(box.icon, c.error ? QMessageBox::Critical : QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
  }
}

}  // namespace
