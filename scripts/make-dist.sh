#!/usr/bin/env bash
# Lays out the installation medium: the launcher `setup` with its closing
# box `setup_report`, Extra/ (where the introduction movie goes; none is
# shipped), Sortavo/ (the program folder's files named in
# setup/medium_files.txt, programs and libraries stripped) and the install
# step as English/Setup and Dutch/Setup.
# Usage: make-dist.sh [build folder] [medium folder, default <build>/dist]
# The debug information of the stripped files is kept beside the medium, in
# <medium folder>-debug.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
dist=${2:-$build_dir/dist}
debug="${dist%/}-debug"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
manifest="$source_dir/setup/medium_files.txt"

mapfile -t files < <(grep -v '^[[:space:]]*\(#\|$\)' "$manifest")
for needed in setup setup_report sortavo_write_icon "${files[@]}"; do
  [ -e "$bin/$needed" ] || { echo "make dist: $bin/$needed is not built" >&2; exit 1; }
done

is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# A program or library without its debug information, which goes to
# dist-debug beside a link the debugger follows.
copy_stripped() { # source target
  objcopy --only-keep-debug "$1" "$debug/$(basename "$2").debug"
  objcopy --strip-debug --strip-unneeded \
    --add-gnu-debuglink="$debug/$(basename "$2").debug" "$1" "$2"
}

rm -rf "$dist" "$debug"
mkdir -p "$dist/Extra" "$dist/Sortavo" "$dist/English" "$dist/Dutch" "$debug"
copy_stripped "$bin/setup" "$dist/setup"
copy_stripped "$bin/setup_report" "$dist/setup_report"
for name in "${files[@]}"; do
  if is_elf "$bin/$name"; then
    copy_stripped "$bin/$name" "$dist/Sortavo/$name"
  else
    cp -R "$bin/$name" "$dist/Sortavo/"
  fi
done
"$bin/sortavo_write_icon" "$dist/Sortavo/sortavo.png"
for language in English Dutch; do
  install -m 755 "$source_dir/setup/install.sh" "$dist/$language/Setup"
done
echo "Installation medium: $dist ($(du -sh "$dist" | cut -f1))"
