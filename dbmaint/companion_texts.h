#pragma once
// The companion library's texts by number (UTF-8); nullptr for a number it
// has none for. A test build may add one text longer than any reader's
// buffer (DBMAINT_TEST_LONG_TEXT, number 1).

namespace dbmaint {

const char* CompanionText(int number);

}  // namespace dbmaint
