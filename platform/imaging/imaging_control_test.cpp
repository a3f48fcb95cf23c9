// The widget: painting at a zoom or scaled, point conversion, the selection
// drawn with the mouse, the events in twips, and rendering on a printer.

#include "platform/imaging/imaging_control.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/ui/twips.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

struct ConversionCase {
  int sizeMode;
  int zoom;
  QSize control;
  QPointF image;
  QPointF expected;  // control pixels
  QRectF dest;
};

const ConversionCase kConversions[] = {
    {kSizeNormal, 100, QSize(300, 300), {100, 200}, {100, 200}, {0, 0, 850, 1100}},
    {kSizeNormal, 50, QSize(300, 300), {100, 200}, {50, 100}, {0, 0, 425, 550}},
    {kSizeNormal, 200, QSize(300, 300), {100, 200}, {200, 400}, {0, 0, 1700, 2200}},
    {kSizeNormal, 25, QSize(300, 300), {850, 1100}, {212.5, 275}, {0, 0, 212.5, 275}},
    {kSizeStretch, 100, QSize(425, 1100), {100, 200}, {50, 200}, {0, 0, 425, 1100}},
    // Fitted into 400 x 400: the height decides, the page is centred.
    {kSizeFit, 100, QSize(400, 400), {0, 0}, {(400 - 850 * 400 / 1100.0) / 2, 0}, {}},
    {kSizeFit, 100, QSize(400, 400), {850, 1100}, {(400 + 850 * 400 / 1100.0) / 2, 400}, {}},
};

TEST(ImagingControl, ConvertsPointsAtEveryZoomAndSizeMode) {
  ImagingControl control;
  ASSERT_EQ(control.setImage(testpages::page(1)), kImgOk);
  for (const ConversionCase& c : kConversions) {
    SCOPED_TRACE(testing::Message() << "mode " << c.sizeMode << " zoom " << c.zoom);
    control.resize(c.control);
    ASSERT_EQ(control.setImgSizeMode(c.sizeMode), kImgOk);
    ASSERT_EQ(control.setImgZoom(c.zoom), kImgOk);
    const QPointF expected = c.expected;
    control.ImgConvertPoint(c.image.x(), c.image.y(), 0);
    EXPECT_NEAR(control.ImgConvertedX(), expected.x(), 1e-9);
    EXPECT_NEAR(control.ImgConvertedY(), expected.y(), 1e-9);
    control.ImgConvertPoint(expected.x(), expected.y(), 1);
    EXPECT_NEAR(control.ImgConvertedX(), c.image.x(), 1e-9);
    EXPECT_NEAR(control.ImgConvertedY(), c.image.y(), 1e-9);
    if (!c.dest.isEmpty()) {
      EXPECT_DOUBLE_EQ(control.ImgDestWidth(), c.dest.width());
      EXPECT_DOUBLE_EQ(control.ImgDestHeight(), c.dest.height());
    }
    EXPECT_EQ(control.ImgSrcWidth(), 850);
  }
  // In twips the control side scales by the screen's twips per pixel; the
  // ratio of destination to source does not change.
  control.resize(300, 300);
  control.setImgSizeMode(kSizeNormal);
  control.setImgZoom(50);
  ASSERT_EQ(control.setImgScaleMode(1), kImgOk);
  control.ImgConvertPoint(100, 200, 0);
  EXPECT_NEAR(control.ImgConvertedX(), 50 * ui::twipsPerPixelX(), 1e-9);
  EXPECT_NEAR(control.ImgConvertedY(), 100 * ui::twipsPerPixelY(), 1e-9);
  EXPECT_NEAR(control.ImgDestWidth() / control.ImgSrcWidth(), 0.5 * ui::twipsPerPixelX(), 1e-9);
  control.setImgRaiseErrors(false);
  EXPECT_EQ(control.setImgScaleMode(2), kImgErrInvParameter);
  EXPECT_EQ(control.setImgSizeMode(2), kImgErrInvParameter);
  EXPECT_EQ(control.setImgZoom(0), kImgErrInvParameter);
  EXPECT_EQ(control.ImgScaleMode(), 1);
}

// A control with a page at 50 %, wired as the viewer wires its mouse-down:
// free the region, select mode 2, region shown, rubber band on.
struct ViewerLikeControl {
  ImagingControl control;
  ViewerLikeControl() {
    control.setImage(testpages::page(8));
    control.setImgZoom(50);
    control.resize(425, 550);
    control.show();
    QObject::connect(&control, &ImagingControl::MouseDown, &control,
                     [this](int button, int, double, double) {
                       if (button != 1) return;
                       control.ImgFreeRegion();
                       control.setImgSelectMode(2);
                       control.setImgRegionEnable(1);
                       control.setImgRubberBand(1);
                     });
    QObject::connect(&control, &ImagingControl::MouseUp, &control,
                     [this](int, int, double, double) { control.setImgSelectMode(0); });
  }
};

TEST(ImagingControl, MouseDragDrawsTheRegionInImagePixels) {
  ViewerLikeControl viewer;
  ImagingControl& control = viewer.control;
  QSignalSpy down(&control, &ImagingControl::MouseDown);
  QSignalSpy up(&control, &ImagingControl::MouseUp);
  QSignalSpy clicks(&control, &ImagingControl::Click);
  QSignalSpy regions(&control, &ImagingControl::RegionChanged);

  QTest::mousePress(&control, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 30));
  QTest::mouseMove(&control, QPoint(70, 50));
  QTest::mouseMove(&control, QPoint(120, 80));
  QTest::mouseRelease(&control, Qt::LeftButton, Qt::ControlModifier, QPoint(120, 80));

  ASSERT_TRUE(control.ImgRegionExists());
  EXPECT_EQ(control.ImgRegionLeft(), 40);
  EXPECT_EQ(control.ImgRegionTop(), 60);
  EXPECT_EQ(control.ImgRegionWidth(), 200);
  EXPECT_EQ(control.ImgRegionHeight(), 100);
  EXPECT_EQ(regions.count(), 1);
  EXPECT_EQ(control.ImgSelectMode(), 0);

  ASSERT_EQ(down.count(), 1);
  EXPECT_EQ(down[0][0].toInt(), 1);
  EXPECT_EQ(down[0][1].toInt(), 2);  // Ctrl
  EXPECT_DOUBLE_EQ(down[0][2].toDouble(), 20 * ui::twipsPerPixelX());
  EXPECT_DOUBLE_EQ(down[0][3].toDouble(), 30 * ui::twipsPerPixelY());
  ASSERT_EQ(up.count(), 1);
  EXPECT_DOUBLE_EQ(up[0][2].toDouble(), 120 * ui::twipsPerPixelX());
  EXPECT_EQ(clicks.count(), 1);

  // A drag up and to the left, running off the control, is clipped to the
  // image.
  QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, QPoint(410, 540));
  QTest::mouseMove(&control, QPoint(500, 600));
  QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, QPoint(500, 600));
  ASSERT_TRUE(control.ImgRegionExists());
  EXPECT_EQ(control.ImgRegionLeft(), 820);
  EXPECT_EQ(control.ImgRegionTop(), 1080);
  EXPECT_EQ(control.ImgRegionWidth(), 30);
  EXPECT_EQ(control.ImgRegionHeight(), 20);

  // A click without a drag leaves no region behind.
  QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_FALSE(control.ImgRegionExists());
}

TEST(ImagingControl, NoRegionWithoutRubberBandOrWithTheRightButton) {
  ImagingControl plain;
  plain.setImage(testpages::page(8));
  plain.resize(300, 300);
  plain.show();
  QTest::mousePress(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(&plain, QPoint(100, 100));
  QTest::mouseRelease(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(plain.ImgRegionExists());

  ViewerLikeControl viewer;
  QSignalSpy down(&viewer.control, &ImagingControl::MouseDown);
  QSignalSpy clicks(&viewer.control, &ImagingControl::Click);
  QTest::mousePress(&viewer.control, Qt::RightButton, Qt::AltModifier, QPoint(10, 10));
  QTest::mouseMove(&viewer.control, QPoint(100, 100));
  QTest::mouseRelease(&viewer.control, Qt::RightButton, Qt::AltModifier, QPoint(100, 100));
  EXPECT_FALSE(viewer.control.ImgRegionExists());
  ASSERT_EQ(down.count(), 1);
  EXPECT_EQ(down[0][0].toInt(), 2);
  EXPECT_EQ(down[0][1].toInt(), 4);  // Alt
  EXPECT_EQ(clicks.count(), 0);

  // Switching the rubber band off ends a drag in progress.
  QTest::mousePress(&viewer.control, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  QTest::mouseMove(&viewer.control, QPoint(100, 100));
  viewer.control.setImgRubberBand(0);
  QTest::mouseRelease(&viewer.control, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_FALSE(viewer.control.ImgRegionExists());
}

TEST(ImagingControl, KeysAndFocusAreReported) {
  ImagingControl control;
  QSignalSpy keys(&control, &ImagingControl::KeyDown);
  QSignalSpy focus(&control, &ImagingControl::GotFocus);
  control.resize(100, 100);
  control.show();
  control.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&control));
  control.setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(control.hasFocus());
  EXPECT_GE(focus.count(), 1);
  QTest::keyClick(&control, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
  // The modifier keys are reported as they go down, then the key itself.
  ASSERT_EQ(keys.count(), 3);
  EXPECT_EQ(keys.last()[0].toInt(), int(Qt::Key_PageDown));
  EXPECT_EQ(keys.last()[1].toInt(), 3);
}

// The keypad's flag comes with the key, so its + and - can be told from the
// main keyboard's; Tab goes to KeyDown's receiver, which moves the focus its
// own way, and walks the focus chain of a control nobody listens to.
TEST(ImagingControl, KeysCarryTheKeypadAndTabGoesToWhoListens) {
  QWidget window;
  auto* heard = new ImagingControl(&window);
  auto* unheard = new ImagingControl(&window);
  auto* next = new QWidget(&window);
  for (QWidget* w : {static_cast<QWidget*>(heard), static_cast<QWidget*>(unheard), next})
    w->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(heard, unheard);
  QWidget::setTabOrder(unheard, next);
  heard->setGeometry(0, 0, 50, 50);
  unheard->setGeometry(50, 0, 50, 50);
  next->setGeometry(100, 0, 50, 50);
  QSignalSpy keys(heard, &ImagingControl::KeyDown);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::keyClick(heard, Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(heard, Qt::Key_Plus);
  ASSERT_EQ(keys.count(), 2);
  EXPECT_TRUE(keys[0][2].value<Qt::KeyboardModifiers>().testFlag(Qt::KeypadModifier));
  EXPECT_FALSE(keys[1][2].value<Qt::KeyboardModifiers>().testFlag(Qt::KeypadModifier));
  EXPECT_EQ(keys[0][0].toInt(), int(Qt::Key_Plus));

  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } tabs[] = {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}};
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.key);
    keys.clear();
    heard->setFocus();
    QTest::keyClick(heard, t.key, t.modifiers);
    // Shift, when held, is reported as it goes down, then the key itself.
    ASSERT_EQ(keys.count(), t.modifiers.testFlag(Qt::ShiftModifier) ? 2 : 1);
    EXPECT_EQ(keys.last()[0].toInt(), int(t.key));
    EXPECT_EQ(keys.last()[1].toInt(), t.modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0);
    EXPECT_TRUE(heard->hasFocus());
  }
  unheard->setFocus();
  QTest::keyClick(unheard, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
}

QImage grabbed(ImagingControl& control) { return control.grab().toImage(); }

TEST(ImagingControl, PaintsAtAZoomFittedAndStretched) {
  ImagingControl control;
  ASSERT_EQ(control.setImage(testpages::page(1)), kImgOk);

  control.resize(850, 1100);
  QImage shot = grabbed(control);
  EXPECT_EQ(qGray(shot.pixel(100, 100)), 0);  // the black box
  EXPECT_EQ(qGray(shot.pixel(20, 20)), 255);

  // At 25 % the page covers a quarter; beyond it the back colour shows.
  QPalette palette = control.palette();
  palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xd0));
  control.setPalette(palette);
  control.setImgZoom(25);
  shot = grabbed(control);
  EXPECT_EQ(qGray(shot.pixel(25, 25)), 0);
  EXPECT_EQ(shot.pixel(400, 600), QColor(0xff, 0xff, 0xd0).rgb());

  // Fitted, a black-and-white page is shown in greys so the text stays
  // legible.
  control.resize(300, 275);
  control.setImgSizeMode(kSizeFit);
  shot = grabbed(control);
  const int left = int((300 - 212.5) / 2);
  EXPECT_LT(qGray(shot.pixel(left + 25, 25)), 40);
  int greys = 0;
  for (int y = 50; y < 210; ++y) {
    for (int x = left + 15; x < left + 190; ++x) {
      const int g = qGray(shot.pixel(x, y));
      greys += (g > 40 && g < 215) ? 1 : 0;
    }
  }
  EXPECT_GT(greys, 500);

  // Stretched to the control: half as wide, as high.
  control.resize(425, 1100);
  control.setImgSizeMode(kSizeStretch);
  shot = grabbed(control);
  EXPECT_EQ(qGray(shot.pixel(50, 100)), 0);
  EXPECT_EQ(qGray(shot.pixel(95, 100)), 255);  // image x 190: past the box
}

TEST(ImagingControl, PaintsTheRegionFrameAndTheBorder) {
  ImagingControl control;
  ASSERT_EQ(control.setImage(testpages::page(8)), kImgOk);
  control.resize(850, 1100);
  const QRect margin(760, 900, 80, 100);  // white paper
  auto darkOnTopEdge = [&] {
    const QImage shot = grabbed(control);
    int dark = 0;
    for (int x = margin.left(); x < margin.right(); ++x)
      dark += qGray(shot.pixel(x, margin.top())) < 128;
    return dark;
  };
  EXPECT_EQ(darkOnTopEdge(), 0);
  ASSERT_EQ(control.ImgSetRegionRect(margin.x(), margin.y(), margin.width(), margin.height(), 1),
            kImgOk);
  EXPECT_GT(darkOnTopEdge(), 10);
  control.setImgRegionEnable(0);  // the region stays, unframed
  EXPECT_EQ(darkOnTopEdge(), 0);
  EXPECT_TRUE(control.ImgRegionExists());

  control.setImgBorderColour(Qt::red);
  const QImage shot = grabbed(control);
  EXPECT_EQ(shot.pixel(0, 500), QColor(Qt::red).rgb());
  EXPECT_EQ(shot.pixel(849, 1099), QColor(Qt::red).rgb());
}

// --- Rendering on a printer ---

QImage pdfPage(const QString& pdf, int page) {
  const QString prefix = pdf + QStringLiteral("_p");
  QProcess::execute(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"),
                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                     QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
  return QImage(prefix + QStringLiteral(".png"));
}

QString pdfInfo(const QString& pdf) {
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {pdf});
  info.waitForFinished(10000);
  return QString::fromUtf8(info.readAllStandardOutput());
}

QColor at(const QImage& image, double fx, double fy) {
  return image.pixelColor(int(fx * image.width()), int(fy * image.height()));
}

TEST(ImagingControl, RendersWholePagesScaledOntoAPdfPrinter) {
  const QString pdf = testsupport::makeScratchDir() + QStringLiteral("/print.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    ImagingControl control;  // hidden, as the scratch controls are
    for (int bits : {1, 24}) {
      if (bits == 24) printer.newPage();
      ASSERT_EQ(control.setImage(testpages::page(bits)), kImgOk);
      ASSERT_EQ(control.ImgRender(painter, 0, 0, page.width(), page.height()), kImgOk);
    }
    painter.end();
  }
  const QString info = pdfInfo(pdf);
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))))
      << info.toStdString();
  // The box (x 7 % to 21 %, y 5.5 % to 12.7 %) is black on both pages, the
  // foot of the page white, the red bar red on the colour page.
  const QImage first = pdfPage(pdf, 1);
  const QImage second = pdfPage(pdf, 2);
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_LT(qGray(at(first, 0.14, 0.09).rgb()), 60);
  EXPECT_GT(qGray(at(first, 0.5, 0.97).rgb()), 230);
  EXPECT_LT(qGray(at(second, 0.14, 0.09).rgb()), 60);
  const QColor red = at(second, 0.6, 0.072);
  EXPECT_GT(red.red(), 180);
  EXPECT_LT(red.green(), 70);

  ImagingControl control;
  control.setImgRaiseErrors(false);
  control.setImage(testpages::page(8));
  QPainter idle;
  EXPECT_EQ(control.ImgRender(idle, 0, 0, 100, 100), kImgErrPrinter);
  ImagingControl empty;
  empty.setImgRaiseErrors(false);
  QImage target(10, 10, QImage::Format_RGB32);
  QPainter onImage(&target);
  EXPECT_EQ(empty.ImgRender(onImage, 0, 0, 10, 10), kImgErrNoBitmap);
}

// A failing call from a timer, and a slot that throws inside a mouse
// handler: neither may end the program. Run as a child, since on failure it
// would abort the whole test program.
TEST(ImagingControlChild, DISABLED_FailuresInsideTheEventLoop) {
  ImagingControl empty;
  int trimmed = -1;
  QTimer::singleShot(0, &empty, [&] { trimmed = empty.ImgTrim(0, 0, 10, 10); });
  QTRY_COMPARE_WITH_TIMEOUT(trimmed, int(kImgErrNoBitmap), 30000);

  empty.resize(50, 50);
  empty.show();
  QObject::connect(&empty, &ImagingControl::MouseDown,
                   [](int, int, double, double) { throw std::runtime_error("from a slot"); });
  QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(10, 10));
  int zoomed = -1;
  QTimer::singleShot(0, &empty, [&] {
    empty.setImgRaiseErrors(true);
    zoomed = empty.setImgZoom(0);  // a setter answers, never throws
  });
  QTRY_COMPARE_WITH_TIMEOUT(zoomed, int(kImgErrInvParameter), 30000);
}

TEST(ImagingControl, FailuresInsideTheEventLoopDoNotEndTheProgram) {
  const auto child =
      testsupport::runChildTest("ImagingControlChild.DISABLED_FailuresInsideTheEventLoop");
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

}  // namespace
