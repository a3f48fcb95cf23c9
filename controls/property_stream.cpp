/*
 * Turns a control's size and property values into a flat run of bytes and back. A save writes the
 * stream version, the width and height, then the properties in the order of the caller's list, as
 * a two-byte type followed by the data. Dispids are not stored, so a load has to be given the same
 * list in the same order. Strings carry a byte count, objects a class id followed by whatever they
 * save of themselves. The first failure ends either direction, and what was written or put before
 * it is not taken back.
 */
#include "controls/property_stream.h"

#include <QByteArray>
#include <QString>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/variant.h"

namespace controls {
namespace {

using namespace com;

HRESULT writeBytes(IStream* s, const void* data, ULONG size) {
  ULONG done = 0;
  const HRESULT hr = s->lpVtbl->Write(s, data, size, &done);
  if (FAILED(hr)) return hr;
  // A stream may succeed and still take fewer bytes than offered; a partial write counts as a
  // failure here.
  return done == size ? S_OK : E_FAIL;
}

template <typename T>
HRESULT writeValue(IStream* s, T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the machine is little endian
  return writeBytes(s, bytes, sizeof(T));
}

HRESULT readBytes(IStream* s, void* data, ULONG size) {
  ULONG done = 0;
  const HRESULT hr = s->lpVtbl->Read(s, data, size, &done);
  if (FAILED(hr)) return hr;
  // Read reports the end of the stream as a success with a smaller count, so the count decides
  // whether the value is complete.
  return done == size ? S_OK : E_FAIL;
}

template <typename T>
HRESULT readValue(IStream* s, T* value) {
  return readBytes(s, value, sizeof(T));
}

HRESULT writeString(IStream* s, BSTR text) {
  if (!text) return writeValue<std::uint32_t>(s, 0);
  // The count covers the terminator: a text of two UTF-16 units gives 2 * 2 + 2 = 6. An empty but
  // non-null string therefore stores 2, which keeps it apart from null, stored as 0.
  const std::uint32_t bytes = SysStringByteLen(text) + 2;
  if (const HRESULT hr = writeValue(s, bytes); FAILED(hr)) return hr;
  return writeBytes(s, text, bytes);  // the terminator follows the data
}

// A stored string: its count is not trusted; the text grows only as far as
// the stream really holds bytes.
HRESULT readString(IStream* s, BSTR* text) {
  *text = nullptr;
  std::uint32_t count = 0;
  if (const HRESULT hr = readValue(s, &count); FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  // A non-null string has at least its two terminator bytes and whole UTF-16 units. This check
  // also keeps the subtraction of 2 below from going negative.
  if (count == 1 || count % 2 != 0) return E_FAIL;
  QByteArray bytes;
  std::uint32_t left = count;
  char chunk[4096];
  while (left > 0) {
    // At most 4096 bytes are asked for at a time, so a huge count with little behind it fails on a
    // short read before much memory is taken.
    const ULONG want = std::min<std::uint32_t>(left, sizeof chunk);
    if (const HRESULT hr = readBytes(s, chunk, want); FAILED(hr)) return E_FAIL;
    bytes.append(chunk, want);
    left -= want;
  }
  // Drops the stored terminator, since SysAllocStringLen adds its own: 6 bytes read give (6 - 2) /
  // 2 = 2 units.
  const auto units = static_cast<std::uint32_t>((bytes.size() - 2) / 2);
  *text = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(bytes.constData()), units);
  return *text ? S_OK : E_OUTOFMEMORY;
}

// Stores the class id first, because the loader has to make the object before that object can read
// its own data. An object without IPersistStreamInit cannot be stored and fails the save.
HRESULT writeObject(IStream* s, IUnknown* object) {
  if (!object) return writeBytes(s, &GUID_NULL, sizeof(GUID));
  ComPtr<IPersistStreamInit> persist;
  if (FAILED(object->lpVtbl->QueryInterface(object, &IID_IPersistStreamInit, persist.putVoid())) ||
      !persist)
    return E_FAIL;
  CLSID clsid{};
  if (const HRESULT hr = persist->lpVtbl->GetClassID(persist.get(), &clsid); FAILED(hr)) return hr;
  if (const HRESULT hr = writeBytes(s, &clsid, sizeof clsid); FAILED(hr)) return hr;
  // The 0 leaves the object's own changed mark as it is.
  return persist->lpVtbl->Save(persist.get(), s, 0);
}

HRESULT readObject(IStream* s, IUnknown** object, const ObjectMaker& make) {
  *object = nullptr;
  CLSID clsid{};
  if (const HRESULT hr = readBytes(s, &clsid, sizeof clsid); FAILED(hr)) return hr;
  if (clsid == GUID_NULL) return S_OK;
  // An empty maker is allowed and knows no class, so a stored object other than null then fails
  // the load.
  ComPtr<IUnknown> made(make ? make(clsid) : nullptr);
  if (!made) return E_FAIL;
  ComPtr<IPersistStreamInit> persist;
  if (FAILED(
          made->lpVtbl->QueryInterface(made.get(), &IID_IPersistStreamInit, persist.putVoid())) ||
      !persist)
    return E_FAIL;
  if (FAILED(persist->lpVtbl->Load(persist.get(), s))) return E_FAIL;
  *object = made.get();
  // The caller gets a reference of its own, as the one held by made is released on return.
  made.get()->lpVtbl->AddRef(made.get());
  return S_OK;
}

// Clears its VARIANT on leaving the scope, so the early returns in the loops below free a string
// or object already read.
struct VariantHolder {
  VARIANT v;
  VariantHolder() { VariantInit(&v); }
  ~VariantHolder() { VariantClear(&v); }
};

// Writes the type, then the raw bits through a union member of the right width. Signedness and
// floating point do not matter to that copy: VT_R4 travels through ulVal, VT_R8 through llVal.
HRESULT writeVariant(IStream* s, const VARIANT& v) {
  if (const HRESULT hr = writeValue<VARTYPE>(s, v.vt); FAILED(hr)) return hr;
  switch (v.vt) {
    case VT_I1:
    case VT_UI1:
      return writeValue(s, v.bVal);
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return writeValue(s, v.uiVal);
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
      return writeValue(s, v.ulVal);
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return writeValue(s, v.llVal);
    case VT_BSTR:
      return writeString(s, v.bstrVal);
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return writeObject(s, static_cast<IUnknown*>(v.punkVal));
    default: {
      // Anything else goes as its text.
      VariantHolder text;
      if (FAILED(VariantChangeType(&text.v, &v, VT_BSTR))) return E_FAIL;
      // Goes one level deep at most, as the converted value is a VT_BSTR. The stored type is then
      // VT_BSTR too, so a load hands back text and not the original type.
      return writeVariant(s, text.v);
    }
  }
}

HRESULT readVariant(IStream* s, VARIANT* v, const ObjectMaker& make) {
  VARTYPE vt = 0;
  if (const HRESULT hr = readValue(s, &vt); FAILED(hr)) return hr;
  HRESULT hr = S_OK;
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      hr = readValue(s, &v->bVal);
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      hr = readValue(s, &v->uiVal);
      break;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT:
      hr = readValue(s, &v->ulVal);
      break;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      hr = readValue(s, &v->llVal);
      break;
    case VT_BSTR: {
      BSTR text = nullptr;
      hr = readString(s, &text);
      if (SUCCEEDED(hr)) v->bstrVal = text;
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* object = nullptr;
      hr = readObject(s, &object, make);
      if (SUCCEEDED(hr)) v->punkVal = object;
      break;
    }
    default:
      return E_FAIL;  // no stream of ours holds it
  }
  if (FAILED(hr)) return hr;
  // The type is set last. After a failed read the VARIANT is still empty, and its holder does not
  // try to free a half-read string or object.
  v->vt = vt;
  return S_OK;
}

}  // namespace

HRESULT WriteStreamString(IStream* stream, BSTR text) {
  if (!stream) return E_POINTER;
  return writeString(stream, text);
}

HRESULT ReadStreamString(IStream* stream, BSTR* text) {
  if (!stream || !text) return E_POINTER;
  return readString(stream, text);
}

HRESULT SaveProperties(IStream* stream, const Extent& extent, std::span<const DISPID> properties,
                       const PropertyGet& get) {
  if (!stream) return E_POINTER;
  if (HRESULT hr = writeValue(stream, kStreamVersion); FAILED(hr)) return hr;
  if (HRESULT hr = writeValue(stream, extent.width); FAILED(hr)) return hr;
  if (HRESULT hr = writeValue(stream, extent.height); FAILED(hr)) return hr;
  for (const DISPID dispid : properties) {
    // A fresh holder for each property, so one value is released before the next is fetched.
    VariantHolder value;
    if (const HRESULT hr = get(dispid, &value.v); FAILED(hr)) return hr;
    if (const HRESULT hr = writeVariant(stream, value.v); FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT LoadProperties(IStream* stream, Extent& extent, std::span<const DISPID> properties,
                       const PropertyPut& put, const ObjectMaker& makeObject) {
  if (!stream) return E_POINTER;
  std::uint32_t version = 0;
  if (HRESULT hr = readValue(stream, &version); FAILED(hr)) return hr;
  // Older numbers are let through and read with the same layout.
  if (version > kStreamVersion) return E_FAIL;
  Extent read;
  if (HRESULT hr = readValue(stream, &read.width); FAILED(hr)) return hr;
  if (HRESULT hr = readValue(stream, &read.height); FAILED(hr)) return hr;
  // Assigned once both halves have been read, so a stream cut inside the extent leaves the
  // caller's unchanged.
  extent = read;
  for (const DISPID dispid : properties) {
    VariantHolder value;
    if (const HRESULT hr = readVariant(stream, &value.v, makeObject); FAILED(hr)) return hr;
    const bool object = value.v.vt == VT_DISPATCH || value.v.vt == VT_UNKNOWN;
    // An object is offered by reference first. If the property refuses that, the same value is
    // tried as a plain put, and the load fails if that is refused too.
    if (object && SUCCEEDED(put(dispid, &value.v, true))) continue;
    if (FAILED(put(dispid, &value.v, false))) return E_FAIL;
  }
  return S_OK;
}

}  // namespace controls
