// The scanning members on SANE's test backend (the project's configuration:
// two devices, an A4 bed; cases needing another configuration run as child
// tests with their own).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "foundations/test_log.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/twain_windows.h"
#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/sane_test_config.h"

namespace imaging {
namespace {

// The inverse of the factor the acquisition applies: 300 mm are about 17,008 twips.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

// Hidden windows stay in Qt's top-level list, so visibility is tested too; TearDown relies on the
// null answer to show that the progress window is gone.
QWidget* topLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == name && w->isVisible()) return w;
  }
  return nullptr;
}

// Has to run while an acquisition shows its window, from a page handler or a timer. The assertion
// leaves only this helper, not the test that called it.
void clickProgressCancel() {
  QWidget* progress = topLevel("twainProgress");
  ASSERT_NE(progress, nullptr);
  progress->findChild<QPushButton*>("cancelButton")->click();
}

// Starts each test without a stored default source and with error raising off, so codes come back
// as return values. The PageDelivered handler counts the page, records its handle and then runs
// onPage, which lets a test act in the middle of an acquisition.
class TwainTest : public testing::Test {
 protected:
  void SetUp() override {
    sanetest::adoptParentConfig();
    QFile::remove(scanner::defaultSourceFile());
    control.setImgRaiseErrors(false);
    QObject::connect(&control, &ImagingControl::PageDelivered, [this] {
      ++pages;
      EXPECT_TRUE(control.ImgChanged());
      handles.push_back(control.ImgHandle());
      if (onPage) onPage(pages);
    });
  }
  void TearDown() override {
    QFile::remove(scanner::defaultSourceFile());
    // Holds after failed and cancelled acquisitions as well: each path has to close its session
    // and take its window down.
    EXPECT_EQ(scanner::Session::openCount(), 0);
    EXPECT_EQ(topLevel("twainProgress"), nullptr);
  }
  // An A4 frame as the scan dialog sets it, at the given type, bits and dpi.
  void settings(int pixelType, int bits, int dpi, bool feeder = false) {
    control.setImgTwainPixelType(pixelType);
    control.setImgTwainBits(bits);
    control.setImgTwainResolution(dpi);
    control.setImgTwainFrameLeft(0);
    control.setImgTwainFrameTop(0);
    // 2080 is the width in tenths of a millimetre: the product is about 11,792 twips, which the
    // acquisition turns back into 208 mm. The height gives 296.5 mm in the same way.
    control.setImgTwainFrameWidth(2080 * 14.4 / 2.54);
    control.setImgTwainFrameHeight(2965 * 14.4 / 2.54);
    control.setImgTwainFeederEnabled(feeder);
    // Set together with the other switch because the acquisition uses the feeder when either is
    // on.
    control.setImgTwainAutoFeed(feeder);
  }

  ImagingControl control;
  int pages = 0;
  std::vector<ImageHandle> handles;
  std::function<void(int)> onPage;
};

TEST_F(TwainTest, FlatbedPageHasTheRequestedDepthSizeAndResolution) {
  struct Case {
    int pixelType, bits, dpi, imageBits;
  } cases[] = {{0, 1, 100, 1}, {1, 8, 75, 8}, {2, 24, 60, 24}};
  for (const Case& c : cases) {
    // The three cases share one control and one counter, so the count restarts for each.
    pages = 0;
    settings(c.pixelType, c.bits, c.dpi);
    ASSERT_EQ(control.ImgTwainAcquire(), 0) << c.pixelType;
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(control.ImgBits(), c.imageBits);
    EXPECT_EQ(control.ImgXResolution(), c.dpi);
    // The test backend sets its frame in whole millimetres.
    const double slack = 0.6 / 25.4 * c.dpi + 1;
    // At 100 dpi, 208 mm are about 819 pixels, and the slack is about 3.4 pixels: 0.6 mm and one
    // more for rounding.
    EXPECT_NEAR(control.ImgWidth(), 208.0 / 25.4 * c.dpi, slack);
    EXPECT_NEAR(control.ImgHeight(), 296.5 / 25.4 * c.dpi, slack);
  }
}

TEST_F(TwainTest, DeviceOwnValuesWhenEverythingIsMinusOne) {
  // The other settings are still at -1 in a new control. A width of 210 mm at 75 dpi makes 620
  // pixels.
  control.setImgTwainPixelType(-1);
  ASSERT_EQ(control.ImgTwainAcquire(), 0);
  // The project's test.conf: grey at 75 dpi over 210 x 297 mm.
  EXPECT_EQ(control.ImgBits(), 8);
  EXPECT_EQ(control.ImgXResolution(), 75);
  EXPECT_NEAR(control.ImgWidth(), 620, 1);
}

// The eleventh read finds the feeder empty; with ten pages delivered that counts as success.
TEST_F(TwainTest, FeederDeliversTenPagesThenEndsWithSuccess) {
  settings(1, 8, 30, true);
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 10);
  // Every page is a new image in the control.
  std::sort(handles.begin(), handles.end());
  // After sorting, unique returns the end only when no two neighbours are equal, so ten different
  // handles were seen.
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
}

TEST_F(TwainTest, HandlerStopsTheSessionAfterItsPage) {
  settings(0, 1, 30, true);
  onPage = [this](int n) {
    // The loop looks at the switch again after the handler returns, so the third page is kept and
    // no fourth is read.
    if (n == 3) control.setImgTwainPageEvents(false);
  };
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 3);

  pages = 0;
  control.setImgTwainPageEvents(true);
  onPage = [this](int n) {
    if (n == 2) control.ImgTwainEnd();
    // Called on both pages, the second time after ImgTwainEnd. The refused call must not clear the
    // stop request, or the outer session would run past page 2.
    EXPECT_EQ(control.ImgTwainAcquire(), kTwainErrBusy) << "no second session inside the first";
  };
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 2);
  // Off from the start: the first page lands in the control, unannounced.
  pages = 0;
  onPage = nullptr;
  control.setImgTwainPageEvents(false);
  // Reset first, so that the one-bit image checked below comes from this acquisition and not from
  // the pages before it.
  control.setImgHandle(0);
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(control.ImgBits(), 1);
  control.setImgTwainPageEvents(true);
  // ImgTwainEnd outside a session changes nothing for the next one.
  control.ImgTwainEnd();
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  // All ten pages arrive, so the request made between sessions was not carried over.
  EXPECT_EQ(pages, 10);
}

TEST_F(TwainTest, CancelKeepsThePagesSoFar) {
  settings(1, 8, 30, true);
  onPage = [](int n) {
    // The click comes from inside the handler, so the loop sees it before starting a third read
    // and page 2 stays in the control.
    if (n == 2) clickProgressCancel();
  };
  EXPECT_EQ(control.ImgTwainAcquire(), kTwainErrCancel);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(control.ImgHandle(), handles.back());

  // Cancelled while the first page is read: nothing is delivered.
  pages = 0;
  onPage = nullptr;
  // The timer is set before the blocking call and fires once the acquisition processes events,
  // when the progress window is already up.
  QTimer::singleShot(0, [] { clickProgressCancel(); });
  EXPECT_EQ(control.ImgTwainAcquire(), kTwainErrCancel);
  EXPECT_EQ(pages, 0);
}

// Too large a page and a lack of memory share one code, so the logged text is what tells them
// apart here.
TEST_F(TwainTest, PageAboveThePixelLimitIsAMemoryError) {
  TestLog log;
  settings(1, 8, 1200);
  control.setImgTwainFrameWidth(300 * kTwipsPerMm);  // 14,173 px square: 200 Mpixel
  control.setImgTwainFrameHeight(300 * kTwipsPerMm);
  EXPECT_EQ(control.ImgTwainAcquire(), kTwainErrLowMemory);
  EXPECT_EQ(pages, 0);
  EXPECT_TRUE(log.text().contains("Scanner: The page is too large"));
}

TEST_F(TwainTest, SourcesChooserAndDuplex) {
  EXPECT_TRUE(control.ImgTwainPresent());
  ASSERT_EQ(control.ImgTwainEnumSources(), 0);
  EXPECT_EQ(control.ImgTwainSourceCount(), 2);
  // With no stored choice the name falls back to the first source listed, which is why the
  // enumeration has to run first.
  EXPECT_EQ(control.ImgTwainSourceName(), "Noname frontend-tester [test:0]");
  EXPECT_EQ(control.ImgTwainDuplexCapability(), kTwainDuplexNone);

  // The chooser: Cancel keeps the default; choosing sets it.
  QTimer::singleShot(0, [] {
    QWidget* chooser = topLevel("twainSourceChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->findChild<QListWidget*>("sourceList")->count(), 2);
    static_cast<QDialog*>(chooser)->reject();
  });
  EXPECT_EQ(control.ImgTwainSelectSource(), kTwainErrCancel);
  // A cancelled chooser returns an empty name, and the function leaves before it writes a default.
  EXPECT_TRUE(scanner::readDefaultSource().deviceName.isEmpty());

  QTimer::singleShot(0, [] {
    QWidget* chooser = topLevel("twainSourceChooser");
    ASSERT_NE(chooser, nullptr);
    chooser->findChild<QListWidget*>("sourceList")->setCurrentRow(1);
    static_cast<QDialog*>(chooser)->accept();
  });
  EXPECT_EQ(control.ImgTwainSelectSource(), 0);
  EXPECT_EQ(scanner::readDefaultSource().deviceName, "test:1");
  // The stored choice now wins over the first entry of the enumerated list, although no new
  // enumeration was made.
  EXPECT_EQ(control.ImgTwainSourceName(), "Noname frontend-tester [test:1]");
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 1);
}

TEST(TwainChooser, NetworkScannersJoinTheListWhileItIsShown) {
  // The callback's list repeats the local scanner, yet the count waited for is 2: the entry
  // already shown must not appear twice. The wait is needed because the second scanner arrives
  // after the dialog opens.
  QTimer::singleShot(0, [] {
    QWidget* chooser = topLevel("twainSourceChooser");
    ASSERT_NE(chooser, nullptr);
    auto* list = chooser->findChild<QListWidget*>("sourceList");
    EXPECT_TRUE(QTest::qWaitFor([list] { return list->count() == 2; }));
    list->setCurrentRow(1);
    static_cast<QDialog*>(chooser)->accept();
  });
  const QString picked = chooseTwainSource(nullptr, {"Local [test:0]"}, "Local [test:0]", [] {
    return QStringList{"Local [test:0]", "Office [airscan:e0:Office]"};
  });
  EXPECT_EQ(picked, "Office [airscan:e0:Office]");
}

// Statuses the device injects on reading, and the codes they give.
TEST(TwainStatus, InjectedReadStatusesGiveTheirCodes) {
  struct Case {
    const char* status;
    int code;
    const char* logged;  // SANE's text, logged red; empty when nothing is logged
  } cases[] = {
      {"SANE_STATUS_JAMMED", kTwainErrFailure, "Document feeder jammed"},
      {"SANE_STATUS_COVER_OPEN", kTwainErrFailure, "Scanner cover is open"},
      {"SANE_STATUS_IO_ERROR", kTwainErrFailure, "Error during device I/O"},
      {"SANE_STATUS_NO_DOCS", kTwainErrFailure, "Document feeder out of documents"},
      {"SANE_STATUS_ACCESS_DENIED", kTwainErrFailure, "Access to resource has been denied"},
      {"SANE_STATUS_DEVICE_BUSY", kTwainErrBusy, "Device busy"},
      {"SANE_STATUS_NO_MEM", kTwainErrLowMemory, "Out of memory"},
      {"SANE_STATUS_CANCELLED", kTwainErrCancel, ""},
  };
  // Each status needs its own SANE configuration, so a child test runs for each one and gets the
  // expected code and log text through environment variables.
  for (const Case& c : cases) {
    const auto child = sanetest::runWithConfig(
        "TwainTest.DISABLED_InjectedStatus", {{"read-status-code", c.status}}, false,
        {QString("EXPECT_CODE=%1").arg(c.code), QString("EXPECT_LOG=%1").arg(c.logged)});
    EXPECT_TRUE(child.passed()) << c.status << "\n" << child.output.toStdString();
  }
}

// The DISABLED_ prefix keeps googletest from running this in a normal pass;
// InjectedReadStatusesGiveTheirCodes starts it with the environment it reads. The very first read
// fails, so an empty feeder counts as a failure here and no page is delivered.
TEST_F(TwainTest, DISABLED_InjectedStatus) {
  TestLog log;
  settings(1, 8, 30, true);
  EXPECT_EQ(control.ImgTwainAcquire(), qEnvironmentVariableIntValue("EXPECT_CODE"));
  EXPECT_EQ(pages, 0);
  const QString logged = qEnvironmentVariable("EXPECT_LOG");
  // An empty expectation belongs to the cancelled status, which is answered without a log line.
  if (logged.isEmpty()) {
    EXPECT_FALSE(log.text().contains("Scanner: "));
  } else {
    EXPECT_TRUE(log.text().contains("Scanner: " + logged)) << log.text().toStdString();
  }
}

TEST(TwainStatus, OddDevicesStillDeliverEveryPage) {
  const QMap<QString, QString> cases[] = {
      {{"read-limit", "true"}, {"read-limit-size", "13"}},
      {{"fuzzy-parameters", "true"}},
      {{"three-pass", "true"}},
      {{"hand-scanner", "true"}},
  };
  // The same feeder test runs under each set of options; the first key names the set in a failure
  // message.
  for (const auto& options : cases) {
    const auto child = sanetest::runWithConfig("TwainTest.DISABLED_ColourFeeder", options);
    EXPECT_TRUE(child.passed()) << options.firstKey().toStdString() << "\n"
                                << child.output.toStdString();
  }
}

// Run by OddDevicesStillDeliverEveryPage. The height is only required to be above zero, while page
// count and depth must match exactly.
TEST_F(TwainTest, DISABLED_ColourFeeder) {
  settings(2, 24, 20, true);
  EXPECT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(control.ImgBits(), 24);
  EXPECT_GT(control.ImgHeight(), 0);
}

// The device offers steps of 25 from 25 to 400 dpi.
TEST(TwainStatus, ResolutionIsTheNearestTheDeviceAllows) {
  const auto child = sanetest::runWithConfig(
      "TwainTest.DISABLED_NearestResolution",
      {{"resolution_min", "25.0"}, {"resolution_quant", "25.0"}, {"resolution_max", "400.0"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST_F(TwainTest, DISABLED_NearestResolution) {
  settings(1, 8, 110);
  // The setting keeps the requested value; only the image carries the one used. 110 lies 10 from
  // 100 and 15 from 125, so 100 is taken, and 5000 ends at the maximum of 400.
  EXPECT_EQ(control.ImgTwainResolution(), 110);
  ASSERT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(control.ImgXResolution(), 100);
  settings(1, 8, 5000);
  ASSERT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(control.ImgXResolution(), 400);
}

TEST(TwainStatus, NoScannerConfigured) {
  const auto child = sanetest::runWithConfig("TwainTest.DISABLED_NoScanner", {}, true);
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST_F(TwainTest, DISABLED_NoScanner) {
  TestLog log;
  // SANE itself starts without any device, so presence and enumeration succeed with an empty list,
  // and the acquisition answers 20082 and not 20079.
  EXPECT_TRUE(control.ImgTwainPresent());
  EXPECT_EQ(control.ImgTwainEnumSources(), 0);
  EXPECT_EQ(control.ImgTwainSourceCount(), 0);
  EXPECT_EQ(control.ImgTwainSourceName(), "");
  EXPECT_EQ(control.ImgTwainDuplexCapability(), kTwainDuplexNone);
  EXPECT_EQ(control.ImgTwainAcquire(), kTwainErrNoSource);
  EXPECT_EQ(pages, 0);
  EXPECT_TRUE(log.text().contains("Scanner: no scanner found"));
  // With errors raised the code comes as an exception.
  control.setImgRaiseErrors(true);
  // The exception leaves the acquisition after its session was opened; TearDown then checks that
  // unwinding closed it.
  try {
    control.ImgTwainAcquire();
    ADD_FAILURE() << "no exception";
  } catch (const ImagingError& e) {
    EXPECT_EQ(e.number(), kTwainErrNoSource);
  }
  // Needed before the chooser call below, whose cancel code would otherwise be thrown out of the
  // test.
  control.setImgRaiseErrors(false);
  // The chooser lists nothing and cannot be confirmed.
  QTimer::singleShot(0, [] {
    QWidget* chooser = topLevel("twainSourceChooser");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->findChild<QListWidget*>("sourceList")->count(), 0);
    static_cast<QDialog*>(chooser)->reject();
  });
  EXPECT_EQ(control.ImgTwainSelectSource(), kTwainErrCancel);
}

}  // namespace
}  // namespace imaging
