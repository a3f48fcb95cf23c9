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
# kept as it was when the new layout fails or is stopped.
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

absent() { [ ! -e "$1" ] && [ ! -L "$1" ]; }

# A folder is this script's own only when its marker is a regular file of
# its own: a symbolic or hard link, a pipe or a folder of that name would
# let any folder pass for a medium.
marked() { # folder marker
  [ -d "$1" ] && [ ! -L "$1" ] && [ -f "$1/$2" ] && [ ! -L "$1/$2" ] &&
    [ "$(stat -c %h -- "$1/$2")" -eq 1 ]
}
mark() { # folder marker
  if [ "$2" = "$medium_marker" ]; then
    echo "Installation medium laid out by make dist; it may replace this folder."
  else
    echo "Debug information of a medium laid out by make dist; it may replace this folder."
  fi > "$1/$2"
}
# The marker goes last, so that a removal cut short leaves a folder a later
# run still knows as its own.
remove_marked() { # folder marker
  find "$1" -mindepth 1 -maxdepth 1 ! -name "$2" -exec rm -rf -- {} +
  rm -rf -- "$1"
}

# A folder may take the place of `place` when nothing is there or when an
# earlier run of this script left it there with its marker.
may_replace() { # place marker
  absent "$1" || marked "$1" "$2" || {
    echo "make dist: $1 is there and is not a medium folder make dist made;" \
         "it is left as it is. Name a new folder, or remove it first." >&2
    return 1
  }
}

# An earlier medium moved aside goes back to its place when that is empty;
# otherwise the user is told where it is.
put_back() { # old place
  absent "$2" && mv -T -- "$1" "$2" || echo "make dist: the earlier $2 is kept as $1" >&2
}

# A name for a run's own folder beside `place`: .NAME.new.PID.XXXXXX for the
# one it lays out, .NAME.old.PID.XXXXXX for the earlier one moved aside.
# (The places are absolute and normalised, so their parts need no dirname:
# bash 5.2 may lose a signal that comes during a command holding two
# command substitutions.)
beside() { # place new|old
  mktemp -u -- "${1%/*}/.${1##*/}.$2.$$.XXXXXX"
}

running() { kill -0 "$1" 2>/dev/null || [ -e "/proc/$1" ]; }

# What a run ended by force (kill -9, a power cut) left beside `place`: its
# new folders go; an earlier medium it had moved aside goes back when the
# place is empty, or goes when a medium is there. Only marked folders so
# named count (.NAME.new.XXXXXX without a PID: earlier versions of this
# script), and none of a run still going.
sweep() { # place marker
  local prefix kind f rest
  prefix="${1%/*}/.${1##*/}"
  for kind in new old; do
    for f in "$prefix.$kind".*; do
      marked "$f" "$2" || continue
      rest=${f#"$prefix.$kind."}
      if [[ $rest =~ ^([0-9]+)\.[A-Za-z0-9]{6}$ ]]; then
        ! running "${BASH_REMATCH[1]}" || continue
      else
        [[ $rest =~ ^[A-Za-z0-9]{6}$ ]] || continue
      fi
      if [ $kind = new ] || marked "$1" "$2"; then
        remove_marked "$f" "$2" || echo "make dist: $f could not be removed" >&2
      else
        put_back "$f" "$1"
      fi
    done
  done
}

# Whatever ends the script early removes the new folders while they are its
# own, and puts an earlier folder moved aside back, or removes it when the
# new one already took its place.
new_dist="" new_debug=""
aside=() # the earlier folder moved aside, its place, the new folder, the marker
cleanup() {
  trap '' HUP INT TERM
  set +e
  if [ ${#aside[@]} -gt 0 ] && ! absent "${aside[0]}"; then
    if absent "${aside[2]}" && marked "${aside[1]}" "${aside[3]}"; then
      remove_marked "${aside[0]}" "${aside[3]}"
    else
      put_back "${aside[0]}" "${aside[1]}"
    fi
  fi
  discard "$new_dist" "$medium_marker"
  discard "$new_debug" "$debug_marker"
}
# A new folder stopped before its marker was written is still empty.
discard() { # new marker
  [ -n "$1" ] || return 0
  if marked "$1" "$2"; then remove_marked "$1" "$2"; else rmdir -- "$1" 2>/dev/null; fi
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

sweep "$dist" "$medium_marker"
sweep "$debug" "$debug_marker"
may_replace "$dist" "$medium_marker"
may_replace "$debug" "$debug_marker"
mkdir -p -- "${dist%/*}/"

# Each name is known to the cleanup before the folder exists; the marker is
# its first file.
new_dist=$(beside "$dist" new)
mkdir -m 755 -- "$new_dist" || { new_dist=""; exit 1; }
mark "$new_dist" "$medium_marker"
new_debug=$(beside "$debug" new)
mkdir -m 755 -- "$new_debug" || { new_debug=""; exit 1; }
mark "$new_debug" "$debug_marker"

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

# The new folder takes its place; an earlier one is moved aside first and
# removed once the new one is there. The place is looked at again: the
# layout takes a while.
put_in_place() { # new place marker
  local old
  may_replace "$2" "$3" || exit 1
  if ! absent "$2"; then
    old=$(beside "$2" old)
    aside=("$old" "$2" "$1" "$3")
    mv -T -- "$2" "$old"
  fi
  mv -T -- "$1" "$2" || { echo "make dist: $2 could not be put in place" >&2; exit 1; }
  [ ${#aside[@]} -eq 0 ] || remove_marked "${aside[0]}" "$3"
  aside=()
}
put_in_place "$new_debug" "$debug" "$debug_marker"
put_in_place "$new_dist" "$dist" "$medium_marker"
echo "Installation medium: $dist ($(du -sh "$dist" | cut -f1))"
