#!/usr/bin/env bash
# Starts the main program (PROGRAM=sortavo_reader: the reader) from the
# program folder of the build, on its default database, written first when
# it is missing. Without a display the
# program runs on a virtual X server (Xvfb). Until the main program exists,
# says what was built.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
program=${PROGRAM:-sortavo_main}
case "$program" in
  sortavo_main|sortavo_reader) ;;
  *) echo "PROGRAM=$program: only sortavo_main or sortavo_reader" >&2; exit 2 ;;
esac
# SCANNER=test: SANE sees only the project's test backend (no trailing ':',
# so no other backend and no network discovery); else the system's scanners.
case "${SCANNER:-}" in
  "") ;;
  test) export SANE_CONFIG_DIR="$(cd "$(dirname "$0")/.." && pwd)/platform/scanner/sane-test" ;;
  *) echo "SCANNER=$SCANNER: only SCANNER=test is known" >&2; exit 2 ;;
esac
# The installer's part: the conversion component is registered for this user,
# from the program folder, before the program starts. The reader converts
# nothing and is installed without it.
if [ "$program" = sortavo_main ] && [ -x "$bin/sortavo_regsvr" ] && [ -f "$bin/libvmdbconvert.so" ]; then
  "$bin/sortavo_regsvr" "$bin/libvmdbconvert.so" ||
    echo "warning: libvmdbconvert.so could not be registered" >&2
fi
# The installer's part: the control library, whose bar the start-up window shows.
if [ -x "$bin/sortavo_regsvr" ] && [ -f "$bin/libTrovBtn.so" ]; then
  "$bin/sortavo_regsvr" "$bin/libTrovBtn.so" ||
    echo "warning: libTrovBtn.so could not be registered" >&2
fi
# The installer's part: the default archive, when it is missing.
if [ -x "$bin/sortavo_install_archive" ]; then
  "$bin/sortavo_install_archive" "$bin"
fi
if [ -x "$bin/$program" ]; then
  cd "$bin"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running on a virtual X server (Xvfb); it is not visible on screen."
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "./$program" "${@:2}"
  fi
  exec "./$program" "${@:2}"
fi
echo "$program is not built yet. Built so far in $bin:"
for f in "$bin"/*; do
  [ -f "$f" ] || continue
  case "$f" in *_tests|*_bench) continue;; esac
  echo "  $(basename "$f")"
done
