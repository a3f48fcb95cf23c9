/*
 * Builds, clears and converts VARIANTs, the tagged unions that COM calls pass. The caller owns
 * what the Make functions and VariantChangeType produce and hands it to VariantClear, which frees
 * by the tag. VariantChangeType copies strings and objects directly, moves 32-bit integers between
 * signed and unsigned by their bits, and takes other sources through a double that it checks
 * against the target type. Its output must be initialised beforehand, because it is cleared first.
 */
#include "platform/com/variant.h"

#include "platform/com/bstr.h"
#include "platform/com/com_abi.h"

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>

namespace com {

void VariantInit(VARIANT* value) {
  std::memset(value, 0, sizeof(VARIANT));
  value->vt = VT_EMPTY;
}

// The tag alone decides what is freed, so it must match the stored member. The value ends as
// VT_EMPTY, so clearing it twice frees nothing twice.
void VariantClear(VARIANT* value) {
  if (value->vt == VT_BSTR) SysFreeString(value->bstrVal);
  if ((value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) && value->punkVal) {
    auto* object = static_cast<IUnknown*>(value->punkVal);
    object->lpVtbl->Release(object);
  }
  VariantInit(value);
}

VARIANT MakeBool(bool flag) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  // COM's true is -1, all bits set, not 1.
  v.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT MakeI2(std::int16_t number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = number;
  return v;
}

VARIANT MakeUI4(std::uint32_t number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = number;
  return v;
}

VARIANT MakeI4(std::int32_t number) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = number;
  return v;
}

VARIANT MakeBstr(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(wide.data(), static_cast<std::uint32_t>(wide.size()));
  return v;
}

namespace {

// The value of a numeric variant (or numeric text) as a double.
HRESULT numberOf(const VARIANT& in, double* value) {
  switch (in.vt) {
    case VT_I1: *value = in.cVal; return S_OK;
    case VT_UI1: *value = in.bVal; return S_OK;
    case VT_I2: *value = in.iVal; return S_OK;
    case VT_UI2: *value = in.uiVal; return S_OK;
    case VT_I4:
    case VT_INT: *value = in.lVal; return S_OK;
    case VT_UI4:
    case VT_UINT: *value = in.ulVal; return S_OK;
    case VT_BOOL: *value = in.boolVal ? -1 : 0; return S_OK;
    case VT_R4: *value = in.fltVal; return S_OK;
    case VT_R8: *value = in.dblVal; return S_OK;
    // Currency is scaled by ten thousand: 142500 reads as 14.25.
    case VT_CY: *value = double(in.llVal) / 10000.0; return S_OK;
    case VT_BSTR: {
      const std::u16string_view text = BstrText(in.bstrVal);
      bool ok = false;
      const double d =
          QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()))
              .trimmed()
              .toDouble(&ok);
      // The whole trimmed text must be a number: " 12 " gives 12, while "twelve" and empty text
      // are refused.
      if (!ok) return DISP_E_TYPEMISMATCH;
      *value = d;
      return S_OK;
    }
    case VT_EMPTY: *value = 0; return S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_ERROR:
    case VT_DATE: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* out, const VARIANT* in, VARTYPE to) {
  if (!out || !in) return E_POINTER;
  // `in` is read after this clear, so it must not be the same variant as `out`. Clearing before
  // the checks below means their failures leave VT_EMPTY.
  VariantClear(out);
  if (in->vt & VT_BYREF) return DISP_E_TYPEMISMATCH;
  if (to == VT_DISPATCH) {
    if (in->vt == VT_EMPTY) {
      out->vt = VT_DISPATCH;
      out->pdispVal = nullptr;
      return S_OK;
    }
    if (in->vt != VT_DISPATCH && in->vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    auto* object = static_cast<IUnknown*>(in->punkVal);
    // `out` becomes a second owner, and VariantClear will release this reference.
    if (object) object->lpVtbl->AddRef(object);
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    return S_OK;
  }
  if (to == VT_BSTR) {
    if (in->vt == VT_BSTR) {
      out->vt = VT_BSTR;
      out->bstrVal = in->bstrVal ? SysAllocStringLen(in->bstrVal, SysStringLen(in->bstrVal))
                                 : nullptr;
      return S_OK;
    }
    // Seventeen significant digits let a double survive the trip through text, and 42 still reads
    // "42".
    double d = 0;
    if (const HRESULT hr = numberOf(*in, &d); FAILED(hr)) return hr;
    *out = MakeBstr(QString::number(d, 'g', 17).toStdString());
    return S_OK;
  }
  double d = 0;
  // These two bit copies must come before the numeric path, whose range checks would refuse them:
  // -1 becomes 0xFFFFFFFF here but would overflow there.
  if (in->vt == VT_I4 && to == VT_UI4) {
    *out = MakeUI4(static_cast<std::uint32_t>(in->lVal));
    return S_OK;
  }
  if (in->vt == VT_UI4 && to == VT_I4) {
    *out = MakeI4(static_cast<std::int32_t>(in->ulVal));
    return S_OK;
  }
  if (const HRESULT hr = numberOf(*in, &d); FAILED(hr)) return hr;
  // NaN would pass both range comparisons below and reach an undefined integer cast; text such as
  // "nan" can produce it.
  if (!std::isfinite(d)) return DISP_E_OVERFLOW;
  // The range checks use the rounded value: 32767.4 fits VT_I2, but 32767.5 becomes 32768 and
  // overflows.
  const double r = std::nearbyint(d);  // not for VT_R8 and VT_CY, which keep fractions
  switch (to) {
    case VT_I2:
      if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
        return DISP_E_OVERFLOW;
      *out = MakeI2(static_cast<std::int16_t>(r));
      return S_OK;
    case VT_I4:
      if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return DISP_E_OVERFLOW;
      *out = MakeI4(static_cast<std::int32_t>(r));
      return S_OK;
    case VT_UI4:
      if (r < 0 || r > std::numeric_limits<std::uint32_t>::max()) return DISP_E_OVERFLOW;
      *out = MakeUI4(static_cast<std::uint32_t>(r));
      return S_OK;
    // Tests the unrounded number, so 0.3 is true although it rounds to 0.
    case VT_BOOL:
      *out = MakeBool(d != 0);
      return S_OK;
    case VT_R8:
      out->vt = VT_R8;
      out->dblVal = d;
      return S_OK;
    case VT_CY: {
      const double units = std::nearbyint(d * 10000.0);
      // The limit lies just under the largest 64-bit integer, about 9.223e18, so the cast below
      // stays defined.
      if (std::fabs(units) > 9.2e18) return DISP_E_OVERFLOW;
      out->vt = VT_CY;
      out->llVal = static_cast<std::int64_t>(units);
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace com
