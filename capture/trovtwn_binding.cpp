/*
 * Lists the sources a library reports, and reads or sets its selected one. Each function loads the
 * library by name and looks up what it needs, giving false or an empty string when that fails.
 */
#include "capture/trovtwn_binding.h"

#include <cstdint>

#include "platform/files/library_loader.h"

namespace capture {

namespace {
constexpr char kLibrary[] = "trovtwn.dll";
}

bool trovtwnSources(QStringList& names, int& selected) {
  names.clear();
  selected = -1;
  LoadedLibrary lib{QString::fromLatin1(kLibrary)};
  auto initialize = lib.function<std::int32_t (*)()>("Initialize");
  auto enumSources = lib.function<std::int32_t (*)()>("EnumSources");
  auto selectedId = lib.function<std::int32_t (*)()>("GetSelectedSourceId");
  auto sourceId = lib.function<std::int32_t (*)(std::int32_t)>("GetSourceId");
  auto sourceName = lib.function<const char* (*)(std::int32_t)>("GetSourceName");
  auto uninitialize = lib.function<std::int32_t (*)()>("UnInitialize");
  // Checked before initialize(), so that no early return can skip uninitialize().
  if (!initialize || !enumSources || !selectedId || !sourceId || !sourceName || !uninitialize) {
    return false;
  }
  initialize();
  const std::int32_t n = enumSources();
  const std::int32_t defaultId = selectedId();
  for (std::int32_t i = 0; i < n && i < 1000; ++i) {
    const std::int32_t id = sourceId(i);
    const char* name = sourceName(id);
    // A null name still adds an entry, which keeps positions in names equal to i.
    names << QString::fromUtf8(name ? name : "");
    // selected is a position, not an id: with ids 7, 9, 4 and default 9 it becomes 1.
    if (id == defaultId) selected = i;
  }
  uninitialize();
  return true;
}

QString trovtwnSelectedSourceName() {
  LoadedLibrary lib{QString::fromLatin1(kLibrary)};
  auto f = lib.function<const char* (*)()>("GetSelectedSourceName");
  if (!f) return {};
  const char* name = f();
  return QString::fromUtf8(name ? name : "");
}

bool trovtwnSelectSourceByName(const QString& name) {
  LoadedLibrary lib{QString::fromLatin1(kLibrary)};
  auto f = lib.function<std::int32_t (*)(const char*)>("SelectSourceByName");
  if (!f) return false;
  // The UTF-8 temporary lives only until this statement ends, so the pointer is valid just for the
  // call.
  return f(name.toUtf8().constData()) != 0;
}

}  // namespace capture
