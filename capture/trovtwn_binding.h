#pragma once
// The source wrapper "trovtwn.dll" (libtrovtwn.so), bound by name for each
// use. Every call is bracketed by ProgState 3 by the callers. Without the
// library the answers are empty.

#include <QString>
#include <QStringList>

namespace capture {

// Initialize, EnumSources, the names and the default's index (-1: none),
// UnInitialize. False when the library or a function is missing.
bool trovtwnSources(QStringList& names, int& selected);
// GetSelectedSourceName; empty without the library.
QString trovtwnSelectedSourceName();
// SelectSourceByName; false when not made the default.
bool trovtwnSelectSourceByName(const QString& name);

}  // namespace capture
