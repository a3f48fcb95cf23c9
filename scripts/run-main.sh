#!/usr/bin/env bash
# Starts the main program from the program folder of the build, on its
# default database. Until the main program exists, says what was built.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
# The installer's part: the conversion component is registered for this user,
# from the program folder, before the program starts.
if [ -x "$bin/sortavo_regsvr" ] && [ -f "$bin/libvmdbconvert.so" ]; then
  "$bin/sortavo_regsvr" "$bin/libvmdbconvert.so" ||
    echo "warning: libvmdbconvert.so could not be registered" >&2
fi
if [ -x "$bin/sortavo_main" ]; then
  cd "$bin"
  exec ./sortavo_main "${@:2}"
fi
echo "The main program is not built yet. Built so far in $bin:"
for f in "$bin"/*; do
  [ -f "$f" ] || continue
  case "$f" in *_tests|*_bench) continue;; esac
  echo "  $(basename "$f")"
done
