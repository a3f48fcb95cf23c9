#pragma once
// The scanner source wrapper, loaded by name (libtrovtwn.so). Texts are
// UTF-8; a returned text stays valid until the next call into the library.
// Callers are expected on one thread at a time.
//
// Initialize opens the wrapper's share of the process's SANE session (the
// session is counted, so UnInitialize never closes a device the imaging
// control holds). EnumSources lists the local scanners and the chosen one;
// ids are 1 .. n, 0 is no source. A source's name is vendor, model and the
// SANE device name in brackets. GetSelectedSourceName and SelectSourceByName
// work without Initialize; the choice is the scanner layer's default source,
// which the acquisition uses too.

#include <cstdint>

extern "C" {
std::int32_t Initialize(void);
std::int32_t EnumSources(void);
std::int32_t GetSourceId(std::int32_t index);
const char* GetSourceName(std::int32_t id);
std::int32_t GetSelectedSourceId(void);
const char* GetSelectedSourceName(void);
// Non-zero when the named source (name as listed, or a SANE device name)
// became the default; 0 for an unknown name.
std::int32_t SelectSourceByName(const char* name);
std::int32_t UnInitialize(void);
}
