/*
 * Checks the helpers of User against tables of inputs and exact results, and the wait and the
 * combo box selection through their effect on live events and widgets. The wait tests use a
 * zero-length timer as a probe: its lambda sets a local flag only when events run, so the flag
 * tells whether the wait processed events. The value tests share no state and can run in any
 * order.
 */
#include "foundations/user_utilities.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {

using namespace User;

TEST(ValueOperations, Arithmetic) {
  struct Case {
    std::int64_t a, b;
    double quotient;
  };
  // 7 / -2 is -3.5 and gives -3, where rounding down would give -4. The last row divides the
  // lowest 32-bit number by -1: the result 2147483648 has no signed 32-bit form, so the row holds
  // only while the division is done in 64 bits.
  const Case cases[] = {{1536, 1024, 1},
                        {-1536, 1024, -1},
                        {1023, 1024, 0},
                        {2048, 1024, 2},
                        {7, -2, -3},
                        {5, 0, 0},
                        {-2147483647 - 1LL, -1, 2147483648.0}};
  for (const Case& c : cases) EXPECT_EQ(IntDivide(c.a, c.b), c.quotient) << c.a << "/" << c.b;

  // Both operators look at the key alone, so two items with key 2 count as equal and the id
  // reveals which argument came back.
  struct Item {
    int key;
    char id;
    bool operator<(const Item& o) const { return key < o.key; }
    bool operator>(const Item& o) const { return key > o.key; }
  };
  EXPECT_EQ(MinValue(Item{2, 'a'}, Item{2, 'b'}).id, 'b');
  EXPECT_EQ(MaxValue(Item{2, 'a'}, Item{2, 'b'}).id, 'b');
  EXPECT_EQ(MinValue(1, 2), 1);
  EXPECT_EQ(MaxValue(1, 2), 2);
  QString x = "x", y = "y";
  SwapValues(x, y);
  EXPECT_EQ(x + y, "yx");
}

TEST(ValueOperations, Words) {
  struct Case {
    std::int32_t value;
    std::int16_t low, high;
  };
  // 131071 is 0x0001FFFF: its low word 0xFFFF reads as -1 and its high word is 1.
  const Case cases[] = {{131071, -1, 1}, {0x7FFF8000, -32768, 32767}, {-1, -1, -1}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(LoWord(c.value), c.low) << c.value;
    EXPECT_EQ(HiWord(c.value), c.high) << c.value;
  }
}

TEST(ValueOperations, Texts) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {{"FFFFFFFF", -1},
                        {"000000ff", 255},
                        {"", 0},
                        {"1g", 1},
                        {"g1", 0},
                        {" ff", 0},
                        {"7fffffff", 2147483647},
                        {"80000000", -2147483647 - 1},
                        {"123456789", 0},
                        {"aBc", 0xABC}};
  for (const Case& c : cases) EXPECT_EQ(HexToLong(c.text), c.value) << c.text;

  EXPECT_EQ(RemoveSpaces(" a b  c\t"), "abc\t");
  EXPECT_EQ(RemoveQuotes("\"a\" 'b'\""), "a 'b'");

  EXPECT_EQ(NullToString(QVariant()), "");
  EXPECT_EQ(NullToString(QVariant(QString())), "");
  EXPECT_EQ(NullToString(42), "42");
  EXPECT_EQ(NullToString(QString("Naam")), "Naam");
  EXPECT_EQ(NullToString(true), "True");
  EXPECT_EQ(NullToString(QRect(1, 2, 3, 4)), "");
}

TEST(WaitSeconds, RunsEventsOnlyWhenKeptAlive) {
  for (bool keepAlive : {true, false}) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    WaitSeconds(0.05f, keepAlive);
    EXPECT_GE(clock.elapsed(), 50) << keepAlive;
    EXPECT_EQ(ran, keepAlive);
    // The sleeping wait left the timer pending; it has to fire here, while the flag it refers to
    // still exists.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
  }
}

TEST(WaitSeconds, NothingToWaitFor) {
  // NaN compares false with everything, so a guard written as seconds <= 0 would let it through.
  for (float seconds : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    WaitSeconds(seconds, true);
    EXPECT_FALSE(ran) << seconds;  // returned before any event ran
    QCoreApplication::processEvents();
  }
}

TEST(SelectComboText, DropDownListsSelectOrAdd) {
  QComboBox list;
  list.addItems({"a", "B"});
  SelectComboText("B", &list);
  EXPECT_EQ(list.currentIndex(), 1);
  SelectComboText("b", &list);  // case counts: a new entry
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.currentText(), "b");
  // The entry added by the call before is found this time, so the count stays at 3.
  SelectComboText("b", &list);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.currentText(), "b");

  QComboBox editable;
  editable.setEditable(true);
  editable.addItems({"x"});
  SelectComboText("free text", &editable);
  EXPECT_EQ(editable.currentText(), "free text");
  EXPECT_EQ(editable.count(), 1);

  SelectComboText("x", nullptr);
}

}  // namespace
