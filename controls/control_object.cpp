/*
 * Gives the controls their common COM side: identity, lifetime, calls by name or number, storage
 * and property pages. Each interface is a face, a function table paired with a pointer to the
 * object, and the table entries use OwnerOf to get from the face back to it. All faces share one
 * reference count. Invoke checks a call against the type description before it reaches
 * PutProperty, GetProperty or CallMethod. Load and Save go through Invoke as well, so stored
 * values meet the same checks and conversions as a caller's.
 */
#include "controls/control_object.h"

#include <cstdlib>
#include <cstring>

#include "controls/trovbtn.h"
#include "controls/trovbtn_module.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace controls {
namespace {

using namespace com;

// Clears its value on each way out of a scope, so the early returns in Invoke leak nothing.
struct VariantHolder {
  VARIANT v;
  VariantHolder() { VariantInit(&v); }
  ~VariantHolder() { VariantClear(&v); }
};

// Entries are matched to slots by position. The dirty query answers S_FALSE for an unchanged
// object, which is also a success code, so callers must compare with S_OK rather than test for
// success.
const IPersistStreamInitVtbl kPersistTable = {
    faces::QueryInterface<IPersistStreamInit>,
    faces::AddRef<IPersistStreamInit>,
    faces::Release<IPersistStreamInit>,
    [](IPersistStreamInit* self, CLSID* clsid) -> HRESULT {
      if (!clsid) return E_POINTER;
      *clsid = OwnerOf(self)->ClassId();
      return S_OK;
    },
    [](IPersistStreamInit* self) -> HRESULT { return OwnerOf(self)->Dirty() ? S_OK : S_FALSE; },
    [](IPersistStreamInit* self, IStream* stream) { return OwnerOf(self)->Load(stream); },
    [](IPersistStreamInit* self, IStream* stream, int clearDirty) {
      return OwnerOf(self)->Save(stream, clearDirty != 0);
    },
    [](IPersistStreamInit*, std::uint64_t* size) -> HRESULT {
      if (size) *size = 0;
      return E_NOTIMPL;
    },
    [](IPersistStreamInit*) -> HRESULT { return S_OK; },  // a new object has its defaults
};

const ISpecifyPropertyPagesVtbl kPagesTable = {
    faces::QueryInterface<ISpecifyPropertyPages>,
    faces::AddRef<ISpecifyPropertyPages>,
    faces::Release<ISpecifyPropertyPages>,
    [](ISpecifyPropertyPages* self, CAUUID* pages) -> HRESULT {
      if (!pages) return E_POINTER;
      // Set to an empty list first, so that a control without pages and a failed allocation both
      // leave the caller a consistent count and pointer.
      pages->cElems = 0;
      pages->pElems = nullptr;
      const auto list = OwnerOf(self)->Pages();
      if (list.empty()) return S_OK;
      // The array passes to the caller, who frees it. Two pages take 2 * 16 = 32 bytes, and cElems
      // becomes 2 only once the ids are copied.
      auto* ids = static_cast<GUID*>(std::malloc(list.size() * sizeof(GUID)));
      if (!ids) return E_OUTOFMEMORY;
      std::memcpy(ids, list.data(), list.size() * sizeof(GUID));
      pages->cElems = static_cast<ULONG>(list.size());
      pages->pElems = ids;
      return S_OK;
    },
};

const IProvideClassInfo2Vtbl kClassInfoTable = {
    faces::QueryInterface<IProvideClassInfo2>,
    faces::AddRef<IProvideClassInfo2>,
    faces::Release<IProvideClassInfo2>,
    [](IProvideClassInfo2*, void** info) -> HRESULT {
      if (!info) return E_POINTER;
      *info = nullptr;
      return E_NOTIMPL;  // the type library is compiled in, not loadable
    },
    [](IProvideClassInfo2* self, DWORD kind, GUID* guid) -> HRESULT {
      if (!guid) return E_POINTER;
      *guid = GUID_NULL;
      // Only the default event interface can be asked for; for another kind the caller's guid
      // stays GUID_NULL.
      if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
      *guid = OwnerOf(self)->DefaultSource();
      return S_OK;
    },
};

const ITrovWidgetVtbl kWidgetTable = {
    faces::QueryInterface<ITrovWidget>,
    faces::AddRef<ITrovWidget>,
    faces::Release<ITrovWidget>,
    [](ITrovWidget* self, void** widget) -> HRESULT {
      // An object without a widget yields a null pointer together with E_UNEXPECTED.
      if (!widget) return E_POINTER;
      *widget = OwnerOf(self)->HostedWidget();
      return *widget ? S_OK : E_UNEXPECTED;
    },
};

}  // namespace

// Each face stores this object, which is how OwnerOf finds it from an interface pointer. The
// module lock taken here is matched by the one unlock in the destructor.
ControlObject::ControlObject(const Description& description)
    : description_(description),
      dual_{description.dualTable, this},
      persist_{&kPersistTable, this},
      pages_{&kPagesTable, this},
      classInfo_{&kClassInfoTable, this},
      widget_{&kWidgetTable, this} {
  LockModule();
}

ControlObject::~ControlObject() { UnlockModule(); }

ULONG ControlObject::AddRef() { return ++refs_; }

ULONG ControlObject::Release() {
  // Kept in a local because refs_ is gone once the object has deleted itself.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT ControlObject::QueryInterface(const IID* riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!riid) return E_POINTER;
  const IID& iid = *riid;
  // IUnknown must give the same pointer whichever face is asked, since COM clients compare it to
  // tell whether two interfaces belong to one object.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == description_.dual->id) {
    *object = &dual_;
  } else if (iid == IID_IPersistStreamInit || iid == IID_IPersist) {
    *object = &persist_;
  } else if (iid == IID_ISpecifyPropertyPages) {
    *object = &pages_;
  } else if (iid == IID_IProvideClassInfo2 || iid == IID_IProvideClassInfo) {
    *object = &classInfo_;
  } else if (iid == IID_ITrovWidget) {
    *object = &widget_;
  } else {
    // Returns past the AddRef below, so QueryMore has to count the reference for whatever it hands
    // out.
    return QueryMore(iid, object);
  }
  AddRef();
  return S_OK;
}

// Looks up names[0] as a member and gives each further name -1. For a known member followed by one
// argument name, ids becomes {its id, -1} and the result is DISP_E_UNKNOWNNAME, though the first
// id is usable.
HRESULT ControlObject::GetIDsOfNames(const IID* riid, OLECHAR** names, UINT count, DISPID* ids) {
  if (!riid || !ids || (count && !names)) return E_POINTER;
  if (!(*riid == GUID_NULL)) return static_cast<HRESULT>(0x80020001u);  // DISP_E_UNKNOWNINTERFACE
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = -1;
    // Only the member itself can be named: our members' arguments have no
    // names a caller could pass by.
    if (i == 0 && names[0]) {
      const std::u16string_view text(names[0]);
      const auto id =
          FindDispId(*description_.dual,
                     QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size())));
      if (id) {
        ids[0] = *id;
        continue;
      }
    }
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// Tries the kinds of call in a fixed order: property put, then method, then property get. The
// parameter block is checked first, so the branches can read its arrays without testing them
// again.
HRESULT ControlObject::Invoke(DISPID member, const IID* riid, WORD flags, DISPPARAMS* params,
                              VARIANT* result, UINT* argErr) {
  if (!riid || !params) return E_INVALIDARG;
  if (!(*riid == GUID_NULL)) return static_cast<HRESULT>(0x80020001u);
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  if (params->cNamedArgs && !params->rgdispidNamedArgs) return E_INVALIDARG;
  // Named arguments are counted within cArgs, so there can't be more of them than arguments.
  if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
  const TypeDescription& type = *description_.dual;

  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    // True only when PROPERTYPUTREF comes alone. With both flags set, a plain Put member is looked
    // for first and PutRef is the fallback.
    const bool byRef = (flags & DISPATCH_PROPERTYPUTREF) && !(flags & DISPATCH_PROPERTYPUT);
    const MemberInfo* info = FindMember(type, member, byRef ? MemberKind::PutRef : MemberKind::Put);
    if (!info && (flags & DISPATCH_PROPERTYPUTREF))
      info = FindMember(type, member, MemberKind::PutRef);
    if (!info) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
    // By the IDispatch convention the new value of a property is passed as a named argument with
    // the id DISPID_PROPERTYPUT.
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
    VariantHolder value;
    // Converted into a variant of our own, so the caller's argument stays unchanged and
    // PutProperty gets the declared type: for a VT_I4 property the string "5" arrives as the
    // number 5. The argument index reported on failure is 0, as there is only one.
    if (const HRESULT hr = VariantChangeType(&value.v, &params->rgvarg[0], info->type);
        FAILED(hr)) {
      if (argErr) *argErr = 0;
      return hr;
    }
    // Passes the kind that was found, not the flags, as with both flags set either kind may have
    // matched.
    return PutProperty(member, value.v, info->kind == MemberKind::PutRef);
  }
  // A member that is no method falls through to the get below, because some callers send
  // DISPATCH_METHOD for reading a property too.
  if (flags & DISPATCH_METHOD) {
    if (FindMember(type, member, MemberKind::Method)) {
      if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      if (result) VariantInit(result);
      return CallMethod(member);
    }
  }
  if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
    if (!FindMember(type, member, MemberKind::Get)) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VariantHolder value;
    if (const HRESULT hr = GetProperty(member, &value.v); FAILED(hr)) return hr;
    // Without a result the getter has still run, and the holder clears its value. With one, the
    // plain copy moves ownership of any string or object inside, and the VariantInit keeps the
    // holder from freeing what the caller now has.
    if (result) {
      *result = value.v;  // handed over
      VariantInit(&value.v);
    }
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT ControlObject::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  const auto put = [this](DISPID dispid, VARIANT* value, bool byRef) {
    // Builds the same shape a client's put has, one value named DISPID_PROPERTYPUT, since Invoke
    // refuses others.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{value, &named, 1, 1};
    return Invoke(dispid, &GUID_NULL, byRef ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT,
                  &params, nullptr, nullptr);
  };
  const auto make = [this](const CLSID& clsid) { return MakeStoredObject(clsid); };
  const HRESULT hr = LoadProperties(stream, extent_, description_.persisted, put, make);
  // Values just loaded match the stream, so the object counts as unchanged, even if the puts
  // marked it. A failed load leaves the flag as it stands.
  if (SUCCEEDED(hr)) dirty_ = false;
  return hr;
}

HRESULT ControlObject::Save(IStream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  const auto get = [this](DISPID dispid, VARIANT* value) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return Invoke(dispid, &GUID_NULL, DISPATCH_PROPERTYGET, &none, value, nullptr);
  };
  const HRESULT hr = SaveProperties(stream, extent_, description_.persisted, get);
  // With clearDirty false, as when a copy is written elsewhere, the object still counts as
  // changed; so it does after a failed save.
  if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
  return hr;
}

}  // namespace controls
