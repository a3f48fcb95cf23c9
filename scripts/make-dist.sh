#!/usr/bin/env bash
# Lays out the installation medium: the launcher `setup` with its closing
# box `setup_report`, Extra/ (where the introduction movie goes; none is
# shipped), Sortavo/ (the program folder's files named in
# setup/medium_files.txt, programs and libraries stripped) and the install
# step as English/Setup and Dutch/Setup.
# Usage: make-dist.sh [build folder] [medium folder, default <build>/dist]
# The debug information of the stripped files is kept beside the medium, in
# <medium folder>-debug.
#
# The medium folder is often named by hand (a stick, a folder in one's
# home), so nothing is removed that this script did not make: each folder is
# laid out new beside its place and moved there when complete. A folder
# already there is replaced only when it holds this script's marker, and is
# kept as it was when the new layout fails.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
manifest="$source_dir/setup/medium_files.txt"
dist=$(realpath -ms -- "${2:-$build_dir/dist}")
debug="$dist-debug"
medium_marker=.sortavo-medium
debug_marker=.sortavo-medium-debug

mapfile -t files < <(grep -v '^[[:space:]]*\(#\|$\)' "$manifest")
for needed in setup setup_report sortavo_write_icon "${files[@]}"; do
  [ -e "$bin/$needed" ] || { echo "make dist: $bin/$needed is not built" >&2; exit 1; }
done

# A folder may take the place of `place` when nothing is there or when an
# earlier run of this script left it there with its marker.
may_replace() { # place marker
  if [ -e "$1" ] || [ -L "$1" ]; then
    [ -d "$1" ] && [ ! -L "$1" ] && [ -f "$1/$2" ] || {
      echo "make dist: $1 is there and is not a medium folder make dist made;" \
           "it is left as it is. Name a new folder, or remove it first." >&2
      return 1
    }
  fi
}
may_replace "$dist" "$medium_marker"
may_replace "$debug" "$debug_marker"

# The new folders, beside their places; whatever ends the script early
# removes them and only them.
made=()
cleanup() { [ ${#made[@]} -eq 0 ] || rm -rf -- "${made[@]}"; }
trap cleanup EXIT
trap 'exit 1' HUP INT TERM
mkdir -p -- "$(dirname "$dist")"
new_dist=$(mktemp -d -- "$(dirname "$dist")/.$(basename "$dist").new.XXXXXX")
made+=("$new_dist")
new_debug=$(mktemp -d -- "$(dirname "$debug")/.$(basename "$debug").new.XXXXXX")
made+=("$new_debug")
chmod 755 "$new_dist" "$new_debug"

is_elf() { [ -f "$1" ] && [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }

# A program or library without its debug information, which goes to the
# debug folder beside a link the debugger follows (by the file's name).
copy_stripped() { # source target
  objcopy --only-keep-debug "$1" "$new_debug/$(basename "$2").debug"
  objcopy --strip-debug --strip-unneeded \
    --add-gnu-debuglink="$new_debug/$(basename "$2").debug" "$1" "$2"
}

mkdir -p "$new_dist/Extra" "$new_dist/Sortavo" "$new_dist/English" "$new_dist/Dutch"
copy_stripped "$bin/setup" "$new_dist/setup"
copy_stripped "$bin/setup_report" "$new_dist/setup_report"
for name in "${files[@]}"; do
  if is_elf "$bin/$name"; then
    copy_stripped "$bin/$name" "$new_dist/Sortavo/$name"
  else
    # The files links point to, not the links: the build's Ocr/ links into
    # the build machine's own language files.
    cp -RL -- "$bin/$name" "$new_dist/Sortavo/"
  fi
done
"$bin/sortavo_write_icon" "$new_dist/Sortavo/sortavo.png"
for language in English Dutch; do
  install -m 755 "$source_dir/setup/install.sh" "$new_dist/$language/Setup"
done
links=$(find "$new_dist" -type l)
[ -z "$links" ] || { printf 'make dist: links on the medium:\n%s\n' "$links" >&2; exit 1; }
echo "Installation medium laid out by make dist; it may replace this folder." \
  > "$new_dist/$medium_marker"
echo "Debug information of a medium laid out by make dist; it may replace this folder." \
  > "$new_debug/$debug_marker"

# The new folder takes its place; an earlier one is moved aside first and
# removed once the new one is there, or put back when it could not be.
put_in_place() { # new place
  local old=""
  if [ -d "$2" ]; then
    old=$(mktemp -u -- "$(dirname "$2")/.$(basename "$2").old.XXXXXX")
    mv -T -- "$2" "$old"
  fi
  if ! mv -T -- "$1" "$2"; then
    if [ -n "$old" ] && ! mv -T -- "$old" "$2"; then
      echo "make dist: the earlier $2 is kept as $old" >&2
    fi
    echo "make dist: $2 could not be put in place" >&2
    exit 1
  fi
  [ -z "$old" ] || rm -rf -- "$old"
}
put_in_place "$new_debug" "$debug"
put_in_place "$new_dist" "$dist"
echo "Installation medium: $dist ($(du -sh "$dist" | cut -f1))"
