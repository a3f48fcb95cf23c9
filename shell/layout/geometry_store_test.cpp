/*
 * Runs loading and saving against the registry wrapper itself, so the tests can check both the
 * returned places and what is left in the store. The fixture marks the values as missing before
 * and after each test, because a load writes its defaults back and would otherwise leave them for
 * the next one. A single fixed window and screen supply the present places.
 */
#include "shell/layout/geometry_store.h"

#include <gtest/gtest.h>

#include "foundations/registry.h"

namespace shell {
namespace {

class GeometryStore : public testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Writes the number that stands for a missing value instead of removing the entries. A name
  // added to the store belongs in this list too, or its value would carry over between tests.
  static void clear() {
    for (const char* name :
         {"a", "l", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "window", "layout"}) {
      Registry::SetDWORD(HKEY_CURRENT_USER, GeometryKey(), name, Registry::kMissingNumber);
    }
  }
  static void set(const char* name, std::int32_t value) {
    Registry::SetDWORD(HKEY_CURRENT_USER, GeometryKey(), name, value);
  }
  static std::int32_t get(const char* name) {
    return Registry::GetDWORD(HKEY_CURRENT_USER, GeometryKey(), name);
  }
  // The designed window, centred on a 1920 x 1080 screen at 96 dpi.
  static GeometryNow now() {
    // Panes keeps its defaults, which supply the 3120 and 3720 expected for the splitters and the
    // 480 and 6000 that limit the horizontal one.
    GeometryNow n;
    n.ClientWidth = 10950;
    n.Window = {7200, 4000, 11100, 7500};
    // At 96 dpi a pixel is 15 twips: 1920 * 15 = 28800 and 1080 * 15 = 16200.
    n.ScreenWidth = 28800;
    n.ScreenHeight = 16200;
    n.MinWidth = 5745;
    n.MinHeight = 6345;
    return n;
  }
};

TEST_F(GeometryStore, MissingValuesKeepThePlacesAndAreWrittenBack) {
  const GeometryLoaded loaded = LoadGeometryValues(now());
  EXPECT_EQ(loaded.SplitterVLeft, 3120);
  EXPECT_EQ(loaded.SplitterHTop, 3720);
  ASSERT_TRUE(loaded.Window);
  EXPECT_EQ(*loaded.Window, now().Window);
  EXPECT_FALSE(loaded.Maximise);
  EXPECT_EQ(get("f"), 3120);
  EXPECT_EQ(get("h"), 7200);
  EXPECT_EQ(get("k"), 7500);
  EXPECT_EQ(get("window"), 0);
}

TEST_F(GeometryStore, StoredValuesAreKeptOnTheScreenAndInsideTheClient) {
  // Each row stores one value, so the others must come out at their present places. A left edge of
  // 99999 is held at half the screen, 14400, where the width of 11100 still fits; a stored width
  // of 0 gives the minimum, 5745.
  struct Case {
    const char* name;
    std::int32_t value;
    double splitterV, splitterH;
    TwipRect window;
  } cases[] = {
      {"f", 20000, 10950 - 375, 3720, {7200, 4000, 11100, 7500}},
      {"f", -40, 375, 3720, {7200, 4000, 11100, 7500}},
      {"g", 100, 3120, 480 + 375, {7200, 4000, 11100, 7500}},
      {"g", 9000, 3120, 6000 - 375, {7200, 4000, 11100, 7500}},
      {"h", -500, 3120, 3720, {0, 4000, 11100, 7500}},
      {"h", 99999, 3120, 3720, {14400, 4000, 11100, 7500}},
      {"i", 2147483647, 3120, 3720, {7200, 8100, 11100, 7500}},
      {"j", 40000, 3120, 3720, {7200, 4000, 28800 - 7200, 7500}},
      {"j", 0, 3120, 3720, {7200, 4000, 5745, 7500}},
      {"k", -300, 3120, 3720, {7200, 4000, 11100, 6345}},
      {"k", 2147483647, 3120, 3720, {7200, 4000, 11100, 16200 - 4000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " = " << c.value);
    // The load of the previous row has written values back, so they must go before the next one is
    // stored.
    clear();
    set(c.name, c.value);
    const GeometryLoaded loaded = LoadGeometryValues(now());
    EXPECT_EQ(loaded.SplitterVLeft, c.splitterV);
    EXPECT_EQ(loaded.SplitterHTop, c.splitterH);
    ASSERT_TRUE(loaded.Window);
    EXPECT_EQ(*loaded.Window, c.window);
  }
}

// Leaves open which number a text yields and checks only that the width ends up positive and
// within the screen.
TEST_F(GeometryStore, ATextValueIsClampedLikeANumber) {
  Registry::SetString(HKEY_CURRENT_USER, GeometryKey(), "j", "wide");
  const GeometryLoaded loaded = LoadGeometryValues(now());
  ASSERT_TRUE(loaded.Window);
  EXPECT_GT(loaded.Window->Width, 0);
  EXPECT_LE(loaded.Window->Left + loaded.Window->Width, 28800);
}

TEST_F(GeometryStore, WindowStateAndPlaceOnlyInTheNormalState) {
  set("window", 1);
  EXPECT_TRUE(LoadGeometryValues(now()).Maximise);
  set("window", 7);
  // Only 1 maximises; another number that is not zero does not.
  EXPECT_FALSE(LoadGeometryValues(now()).Maximise);

  clear();
  GeometryNow maximised = now();
  maximised.Maximised = true;
  maximised.Normal = false;
  set("h", 100);
  const GeometryLoaded loaded = LoadGeometryValues(maximised);
  EXPECT_FALSE(loaded.Window);
  // A read would have written the default, 4000, back, so the missing mark proves that none took
  // place.
  EXPECT_EQ(get("i"), Registry::kMissingNumber);  // not even read
}

// Saves twice into the same store, first in the normal state and then maximised without columns.
// The second save must replace the splitter and the flag but leave the earlier place and column
// widths alone.
TEST_F(GeometryStore, SaveWritesTheNormalPlaceOnly) {
  GeometrySaved saved;
  saved.Columns = std::array<double, 6>{1, 2, 3, 4, 5, 6};
  // This and the next value round from either side to the same 3000.
  saved.SplitterVLeft = 3000.4;
  saved.SplitterHTop = 2999.6;
  saved.Window = {10, 20, 9000, 7000};
  saved.Layout = 1 + 2 + 4 + 8;
  SaveGeometryValues(saved);
  EXPECT_EQ(get("a"), 1);
  EXPECT_EQ(get("l"), 2);
  EXPECT_EQ(get("e"), 6);
  EXPECT_EQ(get("f"), 3000);
  EXPECT_EQ(get("g"), 3000);
  EXPECT_EQ(get("h"), 10);
  EXPECT_EQ(get("k"), 7000);
  EXPECT_EQ(get("window"), 0);
  EXPECT_EQ(get("layout"), 15);

  saved.Columns.reset();
  saved.Maximised = true;
  saved.Normal = false;
  // The size of the whole screen, so that a place written by mistake would show as 28800 in "j"
  // instead of 9000.
  saved.Window = {0, 0, 28800, 16200};
  saved.SplitterVLeft = 4000;
  SaveGeometryValues(saved);
  EXPECT_EQ(get("window"), 1);
  EXPECT_EQ(get("f"), 4000);
  EXPECT_EQ(get("h"), 10);
  EXPECT_EQ(get("j"), 9000);
  EXPECT_EQ(get("a"), 1);
}

}  // namespace
}  // namespace shell
