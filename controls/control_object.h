#pragma once
// What both controls share as COM objects: the interface faces in COM's
// layout (each an interface pointer whose table leads back to the object),
// the reference count, IDispatch over the type library's table,
// IPersistStreamInit over the property stream, ISpecifyPropertyPages,
// IProvideClassInfo2 and ITrovWidget. A control supplies its dual table,
// its property gets and puts and its widget.
//
// User-interface thread only; the reference count is a plain counter.

#include <QPointer>
#include <QWidget>
#include <span>

#include "controls/property_stream.h"
#include "controls/type_library.h"
#include "platform/com/com_abi.h"
#include "platform/com/guid.h"

namespace controls {

class ControlObject;

// One interface of the object: its table first, as COM lays it out, then
// the way back to the object.
struct Face {
  const void* lpVtbl;
  ControlObject* owner;
};

template <typename I>
ControlObject* OwnerOf(I* self) {
  return reinterpret_cast<Face*>(self)->owner;
}

class ControlObject {
 public:
  struct Description {
    com::CLSID clsid;
    const TypeDescription* dual;
    const void* dualTable;
    std::span<const com::DISPID> persisted;  // the property list, in order
    std::span<const com::GUID> pages;
    com::GUID defaultSource;  // GUID_NULL without events
  };

  explicit ControlObject(const Description& description);
  virtual ~ControlObject();
  ControlObject(const ControlObject&) = delete;
  ControlObject& operator=(const ControlObject&) = delete;

  com::ULONG AddRef();
  com::ULONG Release();
  com::HRESULT QueryInterface(const com::IID* riid, void** object);

  com::HRESULT GetIDsOfNames(const com::IID* riid, com::OLECHAR** names, com::UINT count,
                             com::DISPID* ids);
  com::HRESULT Invoke(com::DISPID member, const com::IID* riid, com::WORD flags,
                      com::DISPPARAMS* params, com::VARIANT* result, com::UINT* argErr);

  // The faces as interface pointers (no reference added).
  void* Dual() { return &dual_; }

  const com::CLSID& ClassId() const { return description_.clsid; }
  const com::GUID& DefaultSource() const { return description_.defaultSource; }
  std::span<const com::GUID> Pages() const { return description_.pages; }
  QWidget* HostedWidget() { return Widget(); }
  bool Dirty() const { return dirty_; }
  const Extent& ControlExtent() const { return extent_; }

  // IPersistStreamInit.
  com::HRESULT Load(com::IStream* stream);
  com::HRESULT Save(com::IStream* stream, bool clearDirty);

 protected:
  // A property's value, of the type the type library gives it.
  virtual com::HRESULT GetProperty(com::DISPID dispid, com::VARIANT* value) = 0;
  // A put, its value already converted to the property's type.
  virtual com::HRESULT PutProperty(com::DISPID dispid, const com::VARIANT& value, bool byRef) = 0;
  virtual com::HRESULT CallMethod(com::DISPID) { return com::DISP_E_MEMBERNOTFOUND; }
  virtual QWidget* Widget() = 0;
  // Interfaces of the control beyond the shared ones.
  virtual com::HRESULT QueryMore(const com::IID&, void** object) {
    *object = nullptr;
    return com::E_NOINTERFACE;
  }
  // Objects stored in the stream (the label's font); none by default.
  virtual com::IUnknown* MakeStoredObject(const com::CLSID&) { return nullptr; }

  void SetDirty(bool dirty) { dirty_ = dirty; }

 private:
  Description description_;
  Face dual_;
  Face persist_;
  Face pages_;
  Face classInfo_;
  Face widget_;
  com::ULONG refs_ = 1;
  bool dirty_ = false;
  Extent extent_;
};

// The IUnknown and IDispatch slots of a dual table, forwarding to the owner.
namespace faces {
template <typename I>
com::HRESULT QueryInterface(I* self, const com::IID* riid, void** object) {
  return OwnerOf(self)->QueryInterface(riid, object);
}
template <typename I>
com::ULONG AddRef(I* self) {
  return OwnerOf(self)->AddRef();
}
template <typename I>
com::ULONG Release(I* self) {
  return OwnerOf(self)->Release();
}
template <typename I>
com::HRESULT GetTypeInfoCount(I*, com::UINT* count) {
  if (!count) return com::E_POINTER;
  *count = 0;  // the table is compiled in; no type information objects
  return com::S_OK;
}
template <typename I>
com::HRESULT GetTypeInfo(I*, com::UINT, com::LCID, void** info) {
  if (info) *info = nullptr;
  return com::E_NOTIMPL;
}
template <typename I>
com::HRESULT GetIDsOfNames(I* self, const com::IID* riid, com::OLECHAR** names, com::UINT count,
                           com::LCID, com::DISPID* ids) {
  return OwnerOf(self)->GetIDsOfNames(riid, names, count, ids);
}
template <typename I>
com::HRESULT Invoke(I* self, com::DISPID member, const com::IID* riid, com::LCID, com::WORD flags,
                    com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO*,
                    com::UINT* argErr) {
  return OwnerOf(self)->Invoke(member, riid, flags, params, result, argErr);
}
}  // namespace faces

}  // namespace controls
