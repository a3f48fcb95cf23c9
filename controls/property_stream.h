#pragma once
// The controls' property stream (layout in trovbtn.h): saving reads each
// property of a control's list through its get, loading hands each stored
// value to its put, in list order.

#include <functional>
#include <span>

#include "platform/com/com_abi.h"

namespace controls {

inline constexpr std::uint32_t kStreamVersion = 0x0300;

struct Extent {
  std::uint32_t width = 5080;  // HIMETRIC: two inches square when new
  std::uint32_t height = 5080;
};

// Reads a property into a VARIANT the caller clears.
using PropertyGet = std::function<com::HRESULT(com::DISPID, com::VARIANT*)>;
// Puts a stored value; `byRef` for the put-by-reference of an object.
using PropertyPut = std::function<com::HRESULT(com::DISPID, com::VARIANT*, bool byRef)>;
// Makes an object of a stored class id for loading; null when unknown.
using ObjectMaker = std::function<com::IUnknown*(const com::CLSID&)>;

com::HRESULT SaveProperties(com::IStream* stream, const Extent& extent,
                            std::span<const com::DISPID> properties, const PropertyGet& get);

// Over 0x0300: E_FAIL before anything changes. A read that falls short,
// a string count that is odd, 1 or beyond the stream's end, an unknown value
// type or an unknown object class: E_FAIL, the values already put stay. A
// put that fails: E_FAIL.
com::HRESULT LoadProperties(com::IStream* stream, Extent& extent,
                            std::span<const com::DISPID> properties, const PropertyPut& put,
                            const ObjectMaker& makeObject = {});

// A string as the stream holds it: 4-byte byte count with the terminator
// (0 for null), then UTF-16. Reading trusts no count: E_FAIL for an odd
// count, 1, or one beyond the stream's end.
com::HRESULT WriteStreamString(com::IStream* stream, com::BSTR text);
com::HRESULT ReadStreamString(com::IStream* stream, com::BSTR* text);

}  // namespace controls
