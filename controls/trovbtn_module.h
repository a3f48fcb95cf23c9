#pragma once
// The module of libTrovBtn.so: its lock count and the class table with one
// cached class factory per class.

#include <span>

#include "platform/com/com_abi.h"

namespace controls {

// The module lock count: raised by every live control object (and its
// widget), by each reference to a class factory beyond the module's own and
// by LockServer(TRUE). Atomic.
void LockModule();
void UnlockModule();
long ModuleLockCount();

// A control object made for the factory, with one reference, queried for
// iid; its own error when it cannot be made.
using ControlMaker = com::HRESULT (*)(const com::IID& iid, void** object);

struct ClassEntry {
  const char* name;  // "TrovLabel"
  com::CLSID clsid;
  ControlMaker make;
  int toolboxBitmap;
};

// TrovLabel, then TrovProgressBar: the order of registration.
std::span<const ClassEntry> ClassTable();

// DllGetClassObject.
com::HRESULT GetClassObject(const com::CLSID* clsid, const com::IID* riid, void** object);

// Whether the calling thread may make widgets: a QApplication exists and
// this is its thread.
bool OnUserInterfaceThread();

}  // namespace controls
