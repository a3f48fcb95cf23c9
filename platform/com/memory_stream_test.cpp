/*
 * Drives one six-byte stream through its function table, as a host would. The steps build on each
 * other: each read, seek and write starts from the position the previous one left.
 */
#include "platform/com/memory_stream.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"

namespace {

using namespace com;

TEST(MemoryStream, ReadsWritesAndSeeksWithinBounds) {
  ComPtr<IStream> s(CreateMemoryStream(QByteArray("abcdef")));
  ASSERT_TRUE(s);
  char buffer[8] = {};
  // Starts at a value no read here returns, so the check proves that the count was written.
  ULONG n = 99;
  EXPECT_EQ(s->lpVtbl->Read(s.get(), buffer, 4, &n), S_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(QByteArray(buffer, 4), "abcd");
  // A read past the end gives what is left and says so.
  EXPECT_EQ(s->lpVtbl->Read(s.get(), buffer, 8, &n), S_FALSE);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(s->lpVtbl->Read(s.get(), buffer, 8, &n), S_FALSE);
  EXPECT_EQ(n, 0u);

  std::uint64_t at = 0;
  // Two back from the end of six bytes is 4, so the write replaces "ef" and grows the stream by
  // one byte.
  EXPECT_EQ(s->lpVtbl->Seek(s.get(), -2, 2, &at), S_OK);
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(s->lpVtbl->Write(s.get(), "XYZ", 3, &n), S_OK);
  EXPECT_EQ(MemoryStreamBytes(s.get()), "abcdXYZ");
  // Seeks before the start, beyond the size bound or from an unknown origin fail.
  EXPECT_NE(s->lpVtbl->Seek(s.get(), -1, 0, &at), S_OK);
  EXPECT_NE(s->lpVtbl->Seek(s.get(), std::int64_t(1) << 40, 0, &at), S_OK);
  EXPECT_NE(s->lpVtbl->Seek(s.get(), 0, 7, &at), S_OK);
  EXPECT_EQ(s->lpVtbl->Read(s.get(), nullptr, 3, &n), E_POINTER);

  void* other = nullptr;
  EXPECT_EQ(s->lpVtbl->QueryInterface(s.get(), &IID_IDispatch, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(s->lpVtbl->QueryInterface(s.get(), &IID_IStream, &other), S_OK);
  // A successful QueryInterface added a reference of its own, which has to be given back here.
  static_cast<IStream*>(other)->lpVtbl->Release(static_cast<IStream*>(other));
}

}  // namespace
