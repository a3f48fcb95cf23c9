/* Calls libvmdbconvert.so from C, through its class factory and interface
 * table, in a process without any application object:
 *   vmdb_c_host <library> <method> <database> <password>...
 * method: version (v4, v5), tvversion (pwd), memo (pwd), tvconvert (pwd),
 * v4tov5 (v4, v5), v5tov4 (v4, v5), rekey (old, new).
 * Prints "hr=<hex> result=<number>"; exit code 0 when the call was made. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "conversion/vmdbconvert.h"

/* A BSTR of the UTF-8 text: length prefix, UTF-16 units, two zero bytes. */
static BSTR makeBstr(const char* utf8) {
  size_t n = strlen(utf8), units = 0, i = 0;
  unsigned char* block = malloc(4 + 4 * n + 2);
  OLECHAR* out = (OLECHAR*)(block + 4);
  uint32_t bytes;
  while (i < n) {
    unsigned c = (unsigned char)utf8[i];
    unsigned cp = c, extra = 0;
    if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    ++i;
    while (extra-- > 0 && i < n) cp = (cp << 6) | ((unsigned char)utf8[i++] & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out[units++] = (OLECHAR)(0xD800 + (cp >> 10));
      out[units++] = (OLECHAR)(0xDC00 + (cp & 0x3FF));
    } else {
      out[units++] = (OLECHAR)cp;
    }
  }
  out[units] = 0;
  bytes = (uint32_t)(units * 2);
  memcpy(block, &bytes, 4);
  return out;
}

int main(int argc, char** argv) {
  void* lib;
  DllGetClassObjectFn getClassObject;
  IClassFactory* factory = NULL;
  _DBConversion* conv = NULL;
  BSTR a[4] = {NULL, NULL, NULL, NULL};
  HRESULT hr;
  long result = 0;
  int16_t number = 0;
  VARIANT_BOOL flag = 0;
  int i;
  const char* method;

  if (argc < 4) {
    fprintf(stderr, "usage: vmdb_c_host <library> <method> <database> <password>...\n");
    return 2;
  }
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  getClassObject = (DllGetClassObjectFn)dlsym(lib, "DllGetClassObject");
  if (!getClassObject) return 4;
  hr = getClassObject(&CLSID_DBConversion, &IID_IClassFactory, (void**)&factory);
  if (hr != 0) return 5;
  hr = factory->lpVtbl->CreateInstance(factory, NULL, &IID__DBConversion, (void**)&conv);
  factory->lpVtbl->Release(factory);
  if (hr != 0) return 6;

  for (i = 3; i < argc && i < 7; ++i) a[i - 3] = makeBstr(argv[i]);
  method = argv[2];
  if (!strcmp(method, "version")) {
    hr = conv->lpVtbl->GetDatabaseVersion(conv, &a[0], &a[1], &a[2], &number);
    result = number;
  } else if (!strcmp(method, "tvversion")) {
    hr = conv->lpVtbl->GetTvDatabaseVersion(conv, &a[0], &a[1], &number);
    result = number;
  } else if (!strcmp(method, "rekey")) {
    hr = conv->lpVtbl->SetSubDatabasePassword(conv, &a[0], &a[1], &a[2], &number);
    result = number;
  } else if (!strcmp(method, "memo")) {
    hr = conv->lpVtbl->AddMemoSupport(conv, &a[0], &a[1], &flag);
    result = flag;
  } else if (!strcmp(method, "tvconvert")) {
    hr = conv->lpVtbl->ConvertTVScanbase(conv, &a[0], &a[1], &flag);
    result = flag;
  } else if (!strcmp(method, "v4tov5")) {
    hr = conv->lpVtbl->ConvertScanbaseV4ToV5(conv, &a[0], &a[1], &a[2], &flag);
    result = flag;
  } else if (!strcmp(method, "v5tov4")) {
    hr = conv->lpVtbl->ConvertScanbaseV5ToV4(conv, &a[0], &a[1], &a[2], &flag);
    result = flag;
  } else {
    conv->lpVtbl->Release(conv);
    return 2;
  }
  printf("hr=%08X result=%ld\n", (unsigned)hr, result);
  conv->lpVtbl->Release(conv);
  for (i = 0; i < 4; ++i) {
    if (a[i]) free((unsigned char*)a[i] - 4);
  }
  dlclose(lib);
  return 0;
}
