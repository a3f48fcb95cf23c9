/* libvmdbconvert.so: the conversion class DBConversion as an in-process COM
 * server, callable from C and C++ through its interface table.
 *
 * Class DBConversion {0423EEF3-AE21-42A4-A090-0EE87A681B3C}, ProgID
 * "vmdbconvert.DBConversion", default interface _DBConversion: IUnknown's
 * three slots, IDispatch's four (they answer E_NOTIMPL: nothing binds late),
 * then the seven methods below in this order. Every text argument is a BSTR
 * passed by reference (a null BSTR reads as empty; the texts are never
 * changed); the result is the last argument: a Boolean as -1 or 0, a number
 * as a 16-bit integer. A null result pointer gives E_POINTER.
 *
 * Events: IConnectionPointContainer::FindConnectionPoint with the event
 * interface __DBConversion (or one of its three older ids) gives the point a
 * sink attaches to; the sink is asked for that interface or IDispatch, and
 * ProgressChanged reaches it as Invoke of member 1 with one VT_I2 | VT_BYREF
 * argument the handler may change. */
#ifndef SORTAVO_VMDBCONVERT_H
#define SORTAVO_VMDBCONVERT_H

#include "platform/com/com_abi.h"

#ifdef __cplusplus
#define SORTAVO_VMDB_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \
  inline constexpr GUID name = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
#else
#define SORTAVO_VMDB_GUID(name, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \
  static const GUID name __attribute__((unused)) = {a, b, c, {d0, d1, d2, d3, d4, d5, d6, d7}};
#endif

#ifdef __cplusplus
namespace com {
#endif

SORTAVO_VMDB_GUID(CLSID_DBConversion, 0x0423EEF3, 0xAE21, 0x42A4, 0xA0, 0x90, 0x0E, 0xE8, 0x7A,
                  0x68, 0x1B, 0x3C)
SORTAVO_VMDB_GUID(IID__DBConversion, 0xFFB307B8, 0xEBB5, 0x4CFA, 0x8D, 0xF8, 0x56, 0x21, 0x06, 0x3C,
                  0xA6, 0xCD)
SORTAVO_VMDB_GUID(DIID___DBConversion, 0xE48A734C, 0x8483, 0x4205, 0x9C, 0x1F, 0xCB, 0x7E, 0x05,
                  0x09, 0x08, 0x2B)
SORTAVO_VMDB_GUID(LIBID_vmdbconvert, 0xCA42282C, 0x2CEA, 0x452B, 0x81, 0xCA, 0x1E, 0x8E, 0xB0, 0x31,
                  0xCC, 0x0B)
/* Interface ids of earlier revisions, answered as _DBConversion. */
SORTAVO_VMDB_GUID(IID_DBConversion___v0, 0xAE3FD012, 0x48B7, 0x4E4A, 0x9C, 0x3F, 0xD7, 0x93, 0xB8,
                  0x32, 0x3D, 0xB0)
SORTAVO_VMDB_GUID(IID_DBConversion___v1, 0xE43905CF, 0x5A8F, 0x44A7, 0x9E, 0x89, 0x2C, 0x1B, 0x55,
                  0xEF, 0x05, 0x22)
SORTAVO_VMDB_GUID(IID_DBConversion___v2, 0xFF606FA6, 0x77D0, 0x431B, 0xB0, 0x5C, 0x31, 0xEB, 0x23,
                  0xD0, 0xEA, 0xF9)
SORTAVO_VMDB_GUID(IID_DBConversion___v3, 0x8038C831, 0xF2D6, 0x4F00, 0x89, 0xAE, 0x77, 0xF0, 0xE4,
                  0xF1, 0x40, 0x26)
/* Event interface ids of earlier revisions, answered as __DBConversion. */
SORTAVO_VMDB_GUID(DIID___DBConversion_old1, 0x8534B0A8, 0x61BA, 0x45C4, 0x9C, 0xDC, 0x74, 0x60,
                  0x1A, 0x05, 0xF3, 0x16)
SORTAVO_VMDB_GUID(DIID___DBConversion_old2, 0x971672FA, 0xCFCD, 0x42EC, 0x95, 0xD4, 0x30, 0xDE,
                  0x6C, 0x0F, 0x8F, 0x11)
SORTAVO_VMDB_GUID(DIID___DBConversion_old3, 0x5C438605, 0x644A, 0x4A5F, 0x88, 0xBB, 0x64, 0x45,
                  0x53, 0x35, 0x0A, 0xFC)

/* Member ids. */
enum {
  DISPID_ConvertScanbaseV5ToV4 = 0x60030003,
  DISPID_ConvertScanbaseV4ToV5 = 0x60030004,
  DISPID_SetSubDatabasePassword = 0x60030007,
  DISPID_GetDatabaseVersion = 0x60030009,
  DISPID_ConvertTVScanbase = 0x60030010,
  DISPID_GetTvDatabaseVersion = 0x60030017,
  DISPID_AddMemoSupport = 0x6003001E,
  DISPID_ProgressChanged = 1
};

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _DBConversion _DBConversion;
typedef struct _DBConversionVtbl {
  HRESULT (*QueryInterface)(_DBConversion* self, const IID* riid, void** object);
  ULONG (*AddRef)(_DBConversion* self);
  ULONG (*Release)(_DBConversion* self);
  SORTAVO_IDISPATCH_SLOTS(_DBConversion)
  HRESULT (*ConvertScanbaseV5ToV4)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sV4Pwd, BSTR* sV5Pwd, VARIANT_BOOL* result);
  HRESULT (*ConvertScanbaseV4ToV5)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sV4Pwd, BSTR* sV5Pwd, VARIANT_BOOL* result);
  HRESULT (*SetSubDatabasePassword)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sOldPwd, BSTR* sNewPwd, int16_t* result);
  HRESULT (*GetDatabaseVersion)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sV4Pwd, BSTR* sV5Pwd, int16_t* result);
  HRESULT (*ConvertTVScanbase)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sPwd, VARIANT_BOOL* result);
  HRESULT (*GetTvDatabaseVersion)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sPwd, int16_t* result);
  HRESULT (*AddMemoSupport)
  (_DBConversion* self, BSTR* sDatabaseName, BSTR* sPwd, VARIANT_BOOL* result);
} _DBConversionVtbl;
struct _DBConversion {
  const _DBConversionVtbl* lpVtbl;
};

/* The library's exports. VerQueryValue answers its version block:
 * "\VarFileInfo\Translation" gives "040904B0", and
 * "\StringFileInfo\040904B0\<name>" the text entries; null for others. */
HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** object);
HRESULT DllCanUnloadNow(void);
HRESULT DllRegisterServer(void);
HRESULT DllUnregisterServer(void);
const char* VerQueryValue(const char* subBlock);

#ifdef __cplusplus
}
}
#endif

#endif
