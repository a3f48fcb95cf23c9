/*
 * Wraps a COM object in ordinary C++ calls. The constructor creates the object and keeps it behind
 * impl_; each method turns its texts into BSTRs that live until it returns, calls through the
 * object's function table and converts the answer. Failures become ComponentError, 429 from the
 * constructor and 440 from a call, so a returned value comes from a call that gave S_OK.
 */
#include "database/db_conversion_object.h"

#include "conversion/vmdbconvert.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace database {

using com::BSTR;
using com::HRESULT;
using com::OLECHAR;
using com::VARIANT_BOOL;

namespace {

constexpr int kCannotCreateObject = 429;
constexpr int kAutomationError = 440;

// One BSTR argument, freed when the call is over.
struct Text {
  // The length is passed explicitly, so exactly s.size() UTF-16 units are copied and no terminator
  // is searched for.
  explicit Text(const QString& s)
      : b(com::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.utf16()),
                                 static_cast<std::uint32_t>(s.size()))) {}
  ~Text() { com::SysFreeString(b); }
  // A copy would hold the same BSTR, and the second destructor would free it again.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR b;
};

void check(HRESULT hr) {
  // Stricter than a test for negative codes: a success code other than S_OK, such as S_FALSE,
  // throws too.
  if (hr != com::S_OK) {
    // The cast to unsigned avoids a minus sign, and the number is padded to eight hex digits: 1
    // gives 0x00000001.
    throw ComponentError(
        kAutomationError,
        QStringLiteral("Automation error (0x%1)").arg(static_cast<quint32>(hr), 8, 16, QChar('0')));
  }
}

}  // namespace

ComponentError::ComponentError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number) {}

struct DBConversionObject::Impl {
  com::ComPtr<com::_DBConversion> object;
};

DBConversionObject::DBConversionObject() : impl_(std::make_unique<Impl>()) {
  const HRESULT hr = com::CreateObject(QStringLiteral("vmdbconvert.DBConversion"),
                                       com::IID__DBConversion, impl_->object.putVoid());
  // The pointer is tested as well as the code, because the methods use it without a further check.
  if (hr != com::S_OK || !impl_->object) {
    throw ComponentError(kCannotCreateObject,
                         QStringLiteral("ActiveX component can't create object"));
  }
}

// Defined here, where Impl is complete, since unique_ptr needs the full type to delete it.
DBConversionObject::~DBConversionObject() = default;

short DBConversionObject::GetDatabaseVersion(const QString& path, const QString& v4Pwd,
                                             const QString& v5Pwd) {
  Text p(path), a(v4Pwd), b(v5Pwd);
  std::int16_t result = 0;
  auto* o = impl_->object.get();
  // The texts go by address, so if the call replaces one, its Text frees the new BSTR.
  check(o->lpVtbl->GetDatabaseVersion(o, &p.b, &a.b, &b.b, &result));
  return result;
}

bool DBConversionObject::ConvertScanbaseV4ToV5(const QString& path, const QString& v4Pwd,
                                               const QString& v5Pwd) {
  Text p(path), a(v4Pwd), b(v5Pwd);
  VARIANT_BOOL result = 0;
  auto* o = impl_->object.get();
  check(o->lpVtbl->ConvertScanbaseV4ToV5(o, &p.b, &a.b, &b.b, &result));
  // VARIANT_BOOL represents true as -1, so the answer is compared with 0 and not with 1.
  return result != 0;
}

short DBConversionObject::SetSubDatabasePassword(const QString& path, const QString& oldPwd,
                                                 const QString& newPwd) {
  Text p(path), a(oldPwd), b(newPwd);
  std::int16_t result = 0;
  auto* o = impl_->object.get();
  check(o->lpVtbl->SetSubDatabasePassword(o, &p.b, &a.b, &b.b, &result));
  return result;
}

bool DBConversionObject::AddMemoSupport(const QString& path, const QString& pwd) {
  Text p(path), a(pwd);
  VARIANT_BOOL result = 0;
  auto* o = impl_->object.get();
  check(o->lpVtbl->AddMemoSupport(o, &p.b, &a.b, &result));
  return result != 0;
}

}  // namespace database
