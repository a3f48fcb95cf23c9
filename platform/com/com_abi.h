/* The binary layout of the COM interfaces our in-process servers and their
 * hosts share: an interface pointer points at an object whose first member
 * is a pointer to a table of functions, each taking the interface pointer
 * first; IUnknown's three functions open every table. This header is C as
 * well as C++, so a table can be called from either. In C++ the names live
 * in namespace com; in C they are global.
 *
 * Reference counts follow COM: every interface pointer handed out carries a
 * reference the receiver releases. */
#ifndef SORTAVO_PLATFORM_COM_ABI_H
#define SORTAVO_PLATFORM_COM_ABI_H

#ifdef __cplusplus
#include "platform/com/com_types.h"
#define SORTAVO_COM_BEGIN \
  namespace com {         \
  extern "C" {
#define SORTAVO_COM_END \
  }                     \
  }
#else
#include <stdint.h>
typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint32_t LCID;
typedef int32_t DISPID;
typedef struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef uint16_t OLECHAR;
typedef OLECHAR* BSTR;
typedef int16_t VARIANT_BOOL;
typedef struct VARIANT VARIANT; /* laid out in com_types.h */
#define SORTAVO_COM_BEGIN
#define SORTAVO_COM_END
#endif

SORTAVO_COM_BEGIN

typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
  HRESULT (*QueryInterface)(IUnknown* self, const IID* riid, void** object);
  ULONG (*AddRef)(IUnknown* self);
  ULONG (*Release)(IUnknown* self);
} IUnknownVtbl;
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
  HRESULT (*QueryInterface)(IClassFactory* self, const IID* riid, void** object);
  ULONG (*AddRef)(IClassFactory* self);
  ULONG (*Release)(IClassFactory* self);
  HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, const IID* riid, void** object);
  HRESULT (*LockServer)(IClassFactory* self, int lock);
} IClassFactoryVtbl;
struct IClassFactory {
  const IClassFactoryVtbl* lpVtbl;
};

typedef struct DISPPARAMS {
  VARIANT* rgvarg; /* arguments, last first */
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO* info);
  HRESULT scode;
} EXCEPINFO;

enum {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
  DISPATCH_PROPERTYPUTREF = 8
};
/* The named argument that carries the value of a property put. */
enum { DISPID_PROPERTYPUT = -3 };

/* IDispatch's four functions follow IUnknown's in every dual interface. */
#define SORTAVO_IDISPATCH_SLOTS(Self)                                                        \
  HRESULT (*GetTypeInfoCount)(Self * self, UINT * count);                                    \
  HRESULT (*GetTypeInfo)(Self * self, UINT index, LCID locale, void** typeInfo);             \
  HRESULT (*GetIDsOfNames)                                                                   \
  (Self * self, const IID* riid, OLECHAR** names, UINT count, LCID locale, DISPID* ids);     \
  HRESULT (*Invoke)                                                                          \
  (Self * self, DISPID member, const IID* riid, LCID locale, WORD flags, DISPPARAMS* params, \
   VARIANT* result, EXCEPINFO* exception, UINT* argErr);

typedef struct IDispatch IDispatch;
typedef struct IDispatchVtbl {
  HRESULT (*QueryInterface)(IDispatch* self, const IID* riid, void** object);
  ULONG (*AddRef)(IDispatch* self);
  ULONG (*Release)(IDispatch* self);
  SORTAVO_IDISPATCH_SLOTS(IDispatch)
} IDispatchVtbl;
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};

typedef struct IConnectionPoint IConnectionPoint;
typedef struct IConnectionPointContainer IConnectionPointContainer;

typedef struct IConnectionPointVtbl {
  HRESULT (*QueryInterface)(IConnectionPoint* self, const IID* riid, void** object);
  ULONG (*AddRef)(IConnectionPoint* self);
  ULONG (*Release)(IConnectionPoint* self);
  HRESULT (*GetConnectionInterface)(IConnectionPoint* self, IID* iid);
  HRESULT (*GetConnectionPointContainer)
  (IConnectionPoint* self, IConnectionPointContainer** container);
  HRESULT (*Advise)(IConnectionPoint* self, IUnknown* sink, DWORD* cookie);
  HRESULT (*Unadvise)(IConnectionPoint* self, DWORD cookie);
  HRESULT (*EnumConnections)(IConnectionPoint* self, void** connections);
} IConnectionPointVtbl;
struct IConnectionPoint {
  const IConnectionPointVtbl* lpVtbl;
};

typedef struct IConnectionPointContainerVtbl {
  HRESULT (*QueryInterface)(IConnectionPointContainer* self, const IID* riid, void** object);
  ULONG (*AddRef)(IConnectionPointContainer* self);
  ULONG (*Release)(IConnectionPointContainer* self);
  HRESULT (*EnumConnectionPoints)(IConnectionPointContainer* self, void** points);
  HRESULT (*FindConnectionPoint)
  (IConnectionPointContainer* self, const IID* riid, IConnectionPoint** point);
} IConnectionPointContainerVtbl;
struct IConnectionPointContainer {
  const IConnectionPointContainerVtbl* lpVtbl;
};

/* A stream of bytes, as a persistent object reads and writes itself. The
 * seek origin is 0 (start), 1 (current) or 2 (end). */
typedef struct IStream IStream;
typedef struct IStreamVtbl {
  HRESULT (*QueryInterface)(IStream* self, const IID* riid, void** object);
  ULONG (*AddRef)(IStream* self);
  ULONG (*Release)(IStream* self);
  HRESULT (*Read)(IStream* self, void* buffer, ULONG size, ULONG* read);
  HRESULT (*Write)(IStream* self, const void* buffer, ULONG size, ULONG* written);
  HRESULT (*Seek)(IStream* self, int64_t move, DWORD origin, uint64_t* position);
  HRESULT (*SetSize)(IStream* self, uint64_t size);
  HRESULT (*CopyTo)(IStream* self, IStream* to, uint64_t size, uint64_t* read, uint64_t* written);
  HRESULT (*Commit)(IStream* self, DWORD flags);
  HRESULT (*Revert)(IStream* self);
  HRESULT (*LockRegion)(IStream* self, uint64_t offset, uint64_t size, DWORD type);
  HRESULT (*UnlockRegion)(IStream* self, uint64_t offset, uint64_t size, DWORD type);
  HRESULT (*Stat)(IStream* self, void* stat, DWORD flags);
  HRESULT (*Clone)(IStream* self, IStream** copy);
} IStreamVtbl;
struct IStream {
  const IStreamVtbl* lpVtbl;
};

/* IPersistStreamInit; its first four slots are IPersist's. */
typedef struct IPersistStreamInit IPersistStreamInit;
typedef struct IPersistStreamInitVtbl {
  HRESULT (*QueryInterface)(IPersistStreamInit* self, const IID* riid, void** object);
  ULONG (*AddRef)(IPersistStreamInit* self);
  ULONG (*Release)(IPersistStreamInit* self);
  HRESULT (*GetClassID)(IPersistStreamInit* self, CLSID* clsid);
  HRESULT (*IsDirty)(IPersistStreamInit* self);
  HRESULT (*Load)(IPersistStreamInit* self, IStream* stream);
  HRESULT (*Save)(IPersistStreamInit* self, IStream* stream, int clearDirty);
  HRESULT (*GetSizeMax)(IPersistStreamInit* self, uint64_t* size);
  HRESULT (*InitNew)(IPersistStreamInit* self);
} IPersistStreamInitVtbl;
struct IPersistStreamInit {
  const IPersistStreamInitVtbl* lpVtbl;
};

/* A listener of property changes: asked before a change (S_FALSE refuses
 * it) and told after it. */
typedef struct IPropertyNotifySink IPropertyNotifySink;
typedef struct IPropertyNotifySinkVtbl {
  HRESULT (*QueryInterface)(IPropertyNotifySink* self, const IID* riid, void** object);
  ULONG (*AddRef)(IPropertyNotifySink* self);
  ULONG (*Release)(IPropertyNotifySink* self);
  HRESULT (*OnChanged)(IPropertyNotifySink* self, DISPID member);
  HRESULT (*OnRequestEdit)(IPropertyNotifySink* self, DISPID member);
} IPropertyNotifySinkVtbl;
struct IPropertyNotifySink {
  const IPropertyNotifySinkVtbl* lpVtbl;
};

/* The property pages of an object: pElems is allocated with malloc and
 * freed by the caller with free. */
typedef struct CAUUID {
  ULONG cElems;
  GUID* pElems;
} CAUUID;
typedef struct ISpecifyPropertyPages ISpecifyPropertyPages;
typedef struct ISpecifyPropertyPagesVtbl {
  HRESULT (*QueryInterface)(ISpecifyPropertyPages* self, const IID* riid, void** object);
  ULONG (*AddRef)(ISpecifyPropertyPages* self);
  ULONG (*Release)(ISpecifyPropertyPages* self);
  HRESULT (*GetPages)(ISpecifyPropertyPages* self, CAUUID* pages);
} ISpecifyPropertyPagesVtbl;
struct ISpecifyPropertyPages {
  const ISpecifyPropertyPagesVtbl* lpVtbl;
};

/* The class of an object and, for kind 1, its default event interface. */
enum { GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1 };
typedef struct IProvideClassInfo2 IProvideClassInfo2;
typedef struct IProvideClassInfo2Vtbl {
  HRESULT (*QueryInterface)(IProvideClassInfo2* self, const IID* riid, void** object);
  ULONG (*AddRef)(IProvideClassInfo2* self);
  ULONG (*Release)(IProvideClassInfo2* self);
  HRESULT (*GetClassInfo)(IProvideClassInfo2* self, void** typeInfo);
  HRESULT (*GetGUID)(IProvideClassInfo2* self, DWORD kind, GUID* guid);
} IProvideClassInfo2Vtbl;
struct IProvideClassInfo2 {
  const IProvideClassInfo2Vtbl* lpVtbl;
};

/* The entry points of an in-process server library. */
typedef HRESULT (*DllGetClassObjectFn)(const CLSID* clsid, const IID* riid, void** object);
typedef HRESULT (*DllCanUnloadNowFn)(void);
typedef HRESULT (*DllRegisterServerFn)(void);
typedef HRESULT (*DllUnregisterServerFn)(void);

SORTAVO_COM_END

#ifndef __cplusplus
/* The standard interface ids; C++ has them from platform/com/guid.h. */
static const IID IID_IUnknown
    __attribute__((unused)) = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IID_IClassFactory
    __attribute__((unused)) = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const IID IID_IDispatch
    __attribute__((unused)) = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif

#endif
