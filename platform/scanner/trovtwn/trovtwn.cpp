/*
 * Offers source listing and selection to C callers on top of the scanner layer. Initialize opens
 * the shared session, EnumSources takes a snapshot of the sources, and the id functions work on
 * that snapshot until the next EnumSources or UnInitialize. The selected source is kept outside
 * this state, through readDefaultSource and writeDefaultSource. Functions that call into the
 * scanner layer catch everything, because an exception must not cross into C code; failure comes
 * back as 0 or an empty text. The globals have no lock here.
 */
#include "platform/scanner/trovtwn/trovtwn.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/scan_devices.h"

// Keeps these functions visible to callers even when the library is built with hidden symbols by
// default.
#define TROVTWN_EXPORT __attribute__((visibility("default")))

namespace {

std::unique_ptr<scanner::Session> g_session;
std::vector<scanner::ChosenSource> g_sources;  // device and display names
std::string g_text;                            // the last text handed out

// The pointer is good until the next text is handed out, by either name function, so a caller must
// copy it before asking for another.
const char* handOut(const QString& text) {
  g_text = text.toStdString();
  return g_text.c_str();
}

// The local devices and, when it is not among them, the chosen source (a
// network scanner picked in the chooser).
std::vector<scanner::ChosenSource> currentSources() {
  std::vector<scanner::ChosenSource> list;
  for (const scanner::Device& d : scanner::listDevices(true))
    list.push_back({d.name, d.displayName()});
  const scanner::ChosenSource chosen = scanner::readDefaultSource();
  if (!chosen.deviceName.isEmpty()) {
    bool listed = false;
    // Compared by device name, so a chosen source that is also local is listed once.
    for (const auto& s : list) listed = listed || s.deviceName == chosen.deviceName;
    if (!listed) list.push_back(chosen);
  }
  return list;
}

}  // namespace

extern "C" {

TROVTWN_EXPORT std::int32_t Initialize(void) {
  try {
    // A second call reuses the existing session; UnInitialize is what drops it.
    if (!g_session) g_session = std::make_unique<scanner::Session>();
    return g_session->ok() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

TROVTWN_EXPORT std::int32_t EnumSources(void) {
  try {
    // Cleared first, so that after a failure no id from an earlier list still works.
    g_sources.clear();
    if (!g_session || !g_session->ok()) return 0;
    g_sources = currentSources();
    return std::int32_t(g_sources.size());
  } catch (...) {
    g_sources.clear();
    return 0;
  }
}

// Ids are the index plus one, which leaves 0 free to mean no source.
TROVTWN_EXPORT std::int32_t GetSourceId(std::int32_t index) {
  return index >= 0 && size_t(index) < g_sources.size() ? index + 1 : 0;
}

TROVTWN_EXPORT const char* GetSourceName(std::int32_t id) {
  try {
    if (id < 1 || size_t(id) > g_sources.size()) return handOut({});
    return handOut(g_sources[size_t(id) - 1].displayName);
  } catch (...) {
    return "";
  }
}

TROVTWN_EXPORT std::int32_t GetSelectedSourceId(void) {
  try {
    const QString chosen = scanner::readDefaultSource().deviceName;
    if (chosen.isEmpty()) return 0;
    // Finds the choice in the last snapshot, so this gives 0 before EnumSources, or for a source
    // chosen since and not in the list.
    for (size_t i = 0; i < g_sources.size(); ++i) {
      if (g_sources[i].deviceName == chosen) return std::int32_t(i + 1);
    }
    return 0;
  } catch (...) {
    return 0;
  }
}

TROVTWN_EXPORT const char* GetSelectedSourceName(void) {
  try {
    // Read from the stored choice, not the snapshot, so it needs no EnumSources.
    return handOut(scanner::readDefaultSource().displayName);
  } catch (...) {
    return "";
  }
}

TROVTWN_EXPORT std::int32_t SelectSourceByName(const char* name) {
  try {
    if (!name || !*name) return 0;
    scanner::Session session;  // own share: works without Initialize
    if (!session.ok()) return 0;
    scanner::Device found;
    // Takes a display name or a device name. What gets stored is the pair from the device found,
    // not the caller's text.
    if (!scanner::findDevice(QString::fromUtf8(name), found)) return 0;
    return scanner::writeDefaultSource({found.name, found.displayName()}) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

TROVTWN_EXPORT std::int32_t UnInitialize(void) {
  try {
    // The text last handed out is not touched, so its pointer outlives the session.
    g_sources.clear();
    g_session.reset();
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
