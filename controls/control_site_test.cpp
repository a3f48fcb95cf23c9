// A host's window making the bar through the registration store.

#include "controls/control_site.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtEndian>

#include "controls/trovbtn.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace {

using namespace com;

QString programDir() { return QCoreApplication::applicationDirPath(); }
// The canonical path has symbolic links resolved and is empty when the file does not exist.
QString library() { return QFileInfo(programDir() + "/libTrovBtn.so").canonicalFilePath(); }
// Waits for the tool to end and returns its exit code.
int regsvr(const QStringList& args) {
  return QProcess::execute(programDir() + "/sortavo_regsvr", args);
}

// Four bytes, lowest first, whatever the machine's own order: 0x300 becomes 00 03 00 00.
QByteArray u32(std::uint32_t v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray u16(std::uint16_t v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// One site is used throughout, which also shows that a failed Create leaves it empty and ready for
// another try.
TEST(ControlSite, UnregisteredMissingOrForeignLibrariesGiveErrorCodes) {
  const testsupport::RestoredFile store(RegistrationStorePath(),
                                        testsupport::RestoredFile::During::Absent);
  controls::ControlSite site;
  EXPECT_EQ(site.Create(CLSID_TrovProgressBar), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(site.HasControl());
  // With no control the call ends before any Invoke, so the member id and value do not matter
  // here.
  EXPECT_EQ(site.PutLong(2, 5), E_UNEXPECTED);
  EXPECT_FALSE(site.GetNumber(2));

  const QString dir = testsupport::makeScratchDir("site");
  QFile text(dir + "/text.so");
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a library");
  text.close();
  struct Case {
    QString path;
    HRESULT expected;
  } cases[] = {{dir + "/missing.so", CO_E_DLLNOTFOUND},
               {dir + "/text.so", CO_E_ERRORINDLL},
               // A real library that is no server of ours.
               {QFileInfo(programDir() + "/sortavo_regsvr").canonicalFilePath(), CO_E_ERRORINDLL}};
  const QString key = "CLSID/" + GuidToString(CLSID_TrovProgressBar) + "/InprocServer32";
  for (const Case& c : cases) {
    // Each pass writes the same store value again, so only the library path differs between cases.
    ASSERT_EQ(ApplyRegistryScript({{ScriptStep::Value, key, "", c.path}}), S_OK);
    EXPECT_EQ(site.Create(CLSID_TrovProgressBar), c.expected) << c.path.toStdString();
    EXPECT_FALSE(site.HasControl());
  }
}

// Runs the real path from registration to pixels: make the control, follow a resize, load and save
// its properties, put values and count the strokes drawn.
TEST(ControlSite, HostsTheBarItsSavedPropertiesAndItsStrokes) {
  ASSERT_EQ(regsvr({library()}), 0);
  QWidget window;
  window.resize(300, 40);
  auto* site = new controls::ControlSite(&window);
  site->setGeometry(10, 10, 252, 9);
  window.show();
  ASSERT_EQ(site->Create(CLSID_TrovProgressBar), S_OK);
  ASSERT_TRUE(site->ControlWidget());
  EXPECT_EQ(site->ControlWidget()->parentWidget(), site);
  EXPECT_EQ(site->ControlWidget()->geometry(), QRect(0, 0, 252, 9));
  site->resize(200, 9);
  EXPECT_EQ(site->ControlWidget()->width(), 200);
  // Back to the full width, which the stroke positions below depend on.
  site->resize(252, 9);

  // Three plain numbers, then six values, each a two-byte type tag and four bytes of data: 12 + 36
  // = 48 bytes.
  const QByteArray saved = u32(0x300) + u32(6667) + u32(132) + u16(VT_I4) + u32(0) + u16(VT_I4) +
                           u32(100) + u16(VT_I4) + u32(100) + u16(VT_UI4) + u32(192) + u16(VT_I4) +
                           u32(2) + u16(VT_I4) + u32(2);
  ASSERT_EQ(site->LoadProperties(saved), S_OK);
  // Comparing whole byte arrays pins the order, the type tags and the header, not just the values.
  EXPECT_EQ(site->SaveProperties(), saved);
  EXPECT_EQ(site->PutLong(DISPID_TrovProgressBar_Value, 0), S_OK);
  EXPECT_EQ(site->PutLong(DISPID_TrovProgressBar_Max, 180), S_OK);
  // 90 of 180 is half, so the strokes should stop at half of the 252 pixels: the last one covers
  // 125 and 126.
  EXPECT_EQ(site->PutLong(DISPID_TrovProgressBar_Value, 90), S_OK);
  EXPECT_EQ(site->GetNumber(DISPID_TrovProgressBar_Value), 90);

  // 32 strokes of width 2 at 1, 5, ..., 125: each covers x and x + 1.
  QImage image(252, 9, QImage::Format_ARGB32);
  // The image starts white because rendering only the children leaves whatever the control does
  // not paint.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    site->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  const QRgb red = qRgb(192, 0, 0), white = qRgb(255, 255, 255);
  int strokes = 0;
  for (int x = 0; x < 252; ++x) {
    const bool on = image.pixel(x, 4) == red;
    // Counts a stroke at its left edge, where a red pixel has none before it, so a stroke two
    // pixels wide counts once.
    if (on && (x == 0 || image.pixel(x - 1, 4) != red)) ++strokes;
  }
  EXPECT_EQ(strokes, 32);
  for (int x : {1, 2, 5, 6, 125, 126}) EXPECT_EQ(image.pixel(x, 4), red) << x;
  // 3 and 4 are the gap between the first two strokes; 129 is where a 33rd stroke would begin.
  for (int x : {0, 3, 4, 127, 129}) EXPECT_EQ(image.pixel(x, 4), white) << x;
  // The top and bottom rows stay clear above and below a stroke.
  EXPECT_EQ(image.pixel(1, 0), white);
  EXPECT_EQ(image.pixel(1, 8), white);

  // A system colour through the palette; an index without one is black.
  site->PutLong(DISPID_TrovProgressBar_Color, static_cast<std::int32_t>(0x80000000u | 5));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    site->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  // Pixel (1, 4) lies in the first stroke, so it shows the bar's current colour.
  EXPECT_EQ(image.pixel(1, 4), site->ControlWidget()->palette().color(QPalette::Base).rgb());
  site->PutLong(DISPID_TrovProgressBar_Color, static_cast<std::int32_t>(0x80000000u | 99));
  // Cleared again so that the previous drawing cannot satisfy the next check.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    site->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  EXPECT_EQ(image.pixel(1, 4), qRgb(0, 0, 0));
  regsvr({"-u", library()});
}

}  // namespace
