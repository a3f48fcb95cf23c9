/*
 * Checks the property stream against bytes built by hand. The small builders compose a stream,
 * load() runs it through LoadProperties over a memory stream, and a Recorder stands in for the
 * control and notes what was put. The first test compares a save byte for byte and loads it back,
 * then tries impossible string counts; the second covers the version limit, unknown types, objects
 * and the width of the stored values.
 */
#include "controls/property_stream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>
#include <map>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/memory_stream.h"
#include "platform/com/variant.h"

namespace {

using namespace com;

// Fixes the byte order explicitly, so the expected bytes do not depend on the code under test.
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
// The twelve bytes before the first property: version, width 100, height 200.
QByteArray header() { return u32(0x300) + u32(100) + u32(200); }

// Records what a load puts, by dispid: the type and, for strings, the text.
struct Recorder {
  std::vector<std::pair<DISPID, VARTYPE>> puts;
  std::map<DISPID, std::u16string> texts;
  controls::PropertyPut put() {
    return [this](DISPID id, VARIANT* v, bool) {
      puts.push_back({id, v->vt});
      // A null string leaves no entry in texts, which lets a test tell it from an empty one.
      if (v->vt == VT_BSTR && v->bstrVal) texts[id] = std::u16string(BstrText(v->bstrVal));
      return S_OK;
    };
  }
};

// Passes no object maker, so a class id other than null cannot be made. The extent is copied out
// after a failure as well, to show whether the load touched it.
HRESULT load(const QByteArray& bytes, Recorder& r, std::span<const DISPID> list,
             controls::Extent* extent = nullptr) {
  ComPtr<IStream> s(CreateMemoryStream(bytes));
  controls::Extent e;
  const HRESULT hr = controls::LoadProperties(s.get(), e, list, r.put());
  if (extent) *extent = e;
  return hr;
}

TEST(PropertyStream, StringsRoundTripAndUntrustedCountsFail) {
  const DISPID list[] = {1, 2, 3};
  // Save: a text, a null text and a long, through a getter.
  const auto get = [](DISPID id, VARIANT* v) {
    if (id == 1) *v = MakeBstr("Hé");
    if (id == 2) {
      v->vt = VT_BSTR;
      v->bstrVal = nullptr;
    }
    if (id == 3) *v = MakeI4(-7);
    return S_OK;
  };
  ComPtr<IStream> out(CreateMemoryStream());
  ASSERT_EQ(controls::SaveProperties(out.get(), {100, 200}, list, get), S_OK);
  const QByteArray saved = MemoryStreamBytes(out.get());
  // The explicit size 6 is needed because the literal holds zero bytes: two units of two bytes and
  // the terminator.
  const QByteArray expected = header() + u16(VT_BSTR) + u32(6) + QByteArray("H\0\xE9\0\0\0", 6) +
                              u16(VT_BSTR) + u32(0) + u16(VT_I4) + u32(0xFFFFFFF9u);
  EXPECT_EQ(saved.toHex().toStdString(), expected.toHex().toStdString());

  Recorder r;
  controls::Extent e;
  ASSERT_EQ(load(saved, r, list, &e), S_OK);
  EXPECT_EQ(e.width, 100u);
  EXPECT_EQ(e.height, 200u);
  ASSERT_EQ(r.puts.size(), 3u);
  EXPECT_EQ(r.texts[1], u"Hé");
  EXPECT_EQ(r.texts.count(2), 0u);  // null stays null

  // Counts that cannot be right: odd, 1, far beyond the bytes there are.
  const DISPID one[] = {1};
  // The odd counts fall to the check on the count itself. The two large ones are even and pass it,
  // then fail in the first chunk, where 4096 bytes are wanted and 4 are there.
  for (std::uint32_t count : {1u, 3u, 7u, 0x7FFFFFFEu, 0xFFFFFFFEu}) {
    Recorder bad;
    EXPECT_EQ(load(header() + u16(VT_BSTR) + u32(count) + QByteArray("ab\0\0", 4), bad, one),
              E_FAIL)
        << count;
    EXPECT_TRUE(bad.puts.empty());
  }
}

TEST(PropertyStream, VersionUnknownTypesAndNullObjects) {
  const DISPID list[] = {1};
  Recorder r;
  controls::Extent e;
  EXPECT_EQ(load(u32(0x301) + u32(1) + u32(2) + u16(VT_I4) + u32(5), r, list, &e), E_FAIL);
  EXPECT_TRUE(r.puts.empty());
  EXPECT_EQ(e.width, 5080u);  // nothing taken, not even the extent
  for (VARTYPE vt : {VARTYPE(0), VARTYPE(1), VARTYPE(12), VARTYPE(14), VARTYPE(0x2003),
                     VARTYPE(0x4003), VARTYPE(0xFFFF)}) {
    Recorder unknown;
    // Eight bytes follow the type, so the failure comes from the type and not from a stream that
    // ends too soon.
    EXPECT_EQ(load(header() + u16(vt) + u32(0) + u32(0), unknown, list), E_FAIL) << vt;
    EXPECT_TRUE(unknown.puts.empty()) << vt;
  }
  // A null object is 16 zero bytes, handed on as no object; a class nobody
  // makes fails.
  Recorder object;
  EXPECT_EQ(load(header() + u16(VT_DISPATCH) + QByteArray(16, '\0'), object, list), S_OK);
  ASSERT_EQ(object.puts.size(), 1u);
  EXPECT_EQ(object.puts[0].second, VT_DISPATCH);
  Recorder foreign;
  EXPECT_EQ(load(header() + u16(VT_DISPATCH) + QByteArray(16, '\1'), foreign, list), E_FAIL);
  // Sizes by type: 1, 2, 4 and 8 bytes.
  const DISPID four[] = {1, 2, 3, 4};
  Recorder sizes;
  // Values of different widths stand back to back: a wrong width would shift the next type and
  // break the load.
  EXPECT_EQ(load(header() + u16(VT_UI1) + "x" + u16(VT_BOOL) + u16(0xFFFF) + u16(VT_R4) + u32(0) +
                     u16(VT_R8) + QByteArray(8, '\0'),
                 sizes, four),
            S_OK);
  EXPECT_EQ(sizes.puts.size(), 4u);
}

}  // namespace
