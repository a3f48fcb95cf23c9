#pragma once
// For benchmarks: the scan dialog over the archive open in g_dbMain, filing
// through a store and an imaging control of its own, as the main window's
// dialog does.

#include "capture/capture_hooks.h"
#include "capture/dlg_new_pic.h"
#include "database/main_store.h"
#include "platform/imaging/imaging_control.h"

namespace bench {

struct CaptureDialog {
  imaging::ImagingControl lMain;
  database::MainStore store{neighbours(lMain)};
  capture::CaptureHooks hooks{hooksFor(store)};
  dlgNewPic dialog{&lMain, nullptr, hooks};

 private:
  static database::MainStoreNeighbours neighbours(imaging::ImagingControl& control) {
    database::MainStoreNeighbours n;
    n.lMain = &control;
    return n;
  }
  static capture::CaptureHooks hooksFor(database::MainStore& s) {
    capture::CaptureHooks h;
    h.store = [&s] { return &s; };
    return h;
  }
};

}  // namespace bench
