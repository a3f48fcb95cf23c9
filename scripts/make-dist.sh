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
# kept as it was when the new layout fails or is stopped. The medium and its
# debug folder are replaced as a pair: whatever step a stop comes at, the
# place holds both earlier folders or both new ones. No removal reaches into
# a file system mounted in a folder (a movie's at Extra): such a folder is
# kept whole, and the run says where.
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

# Each line said of the folders a run tidies goes out once, however often a
# stop has the cleanup try again.
declare -A told=()
say() { # line
  [ -z "${told[$1]-}" ] || return 0
  told[$1]=1
  echo "make dist: $1" >&2
}

# A folder is this script's own only when its marker is a regular file of
# its own: a symbolic or hard link, a pipe or a folder of that name would
# let any folder pass for a medium. (A stop may cut stat short: its empty
# answer is a plain "no", not a test error.)
marked() { # folder marker
  local links
  [ -d "$1" ] && [ ! -L "$1" ] && [ -f "$1/$2" ] && [ ! -L "$1/$2" ] &&
    links=$(stat -c %h -- "$1/$2" 2>/dev/null) && [ "$links" = 1 ]
}
# The marker's second line names the run that laid the folder out, so that
# a medium and its debug folder are known as a pair.
mark() { # folder marker
  {
    if [ "$2" = "$medium_marker" ]; then
      echo "Installation medium laid out by make dist; it may replace this folder."
    else
      echo "Debug information of a medium laid out by make dist; it may replace this folder."
    fi
    echo "Run: $run"
  } > "$1/$2"
}
# The run named in a marked folder's marker, in $stamp; empty for a marker
# of earlier versions of this script, or one that names no run as this
# script does. Only the first bytes of each line are read: a line of
# millions of characters would keep bash busy for minutes, deaf to a stop.
read_stamp() { # folder marker
  local first line=""
  { read -r -n 200 first && read -r -n 40 line; } 2>/dev/null < "$1/$2" || true
  if [[ $line =~ ^Run:\ ([0-9]{1,10}\.[A-Za-z0-9]{6})$ ]]; then stamp=${BASH_REMATCH[1]}; else stamp=""; fi
}
# The folder is marked and was laid out by the run named.
laid_out_by() { # folder marker run
  [ -n "$3" ] && marked "$1" "$2" && read_stamp "$1" "$2" && [ "$stamp" = "$3" ]
}
# A file system mounted in the folder or on it, in $mount (as a path below
# the folder as named). The kernel's table of mounts is asked, not the
# devices of the files: a bind mount of the folder's own file system has
# its device. The table writes a space, tab, newline and backslash in a
# path as \040, \011, \012 and \134. Status 2 when the table or the folder's
# own path cannot be read.
mount_in() { # folder
  local real escaped line point table=()
  real=$(cd -P -- "$1" 2>/dev/null && pwd -P) || return 2
  mapfile -t table 2>/dev/null < /proc/self/mountinfo || return 2
  [ ${#table[@]} -gt 0 ] || return 2
  escaped=${real//\\/\\134}
  escaped=${escaped// /\\040}
  escaped=${escaped//$'\t'/\\011}
  escaped=${escaped//$'\n'/\\012}
  for line in "${table[@]}"; do
    line=${line#* * * * }
    point=${line%% *}
    [[ $point == "$escaped" || $point == "$escaped"/* ]] || continue
    point=${point//\\040/ }
    point=${point//\\011/$'\t'}
    point=${point//\\012/$'\n'}
    point=${point//\\134/\\}
    mount=$1${point#"$real"}
    return 0
  done
  return 1
}
# The marker goes last, so that a removal cut short leaves a folder a later
# run still knows as its own. Nothing is removed from a folder that cannot
# go itself (its parent made immutable or read-only, or a mount point): the
# kernel looks at all that before at what the folder holds, so an rmdir of
# the folder as it is fails for its contents only when nothing else keeps
# it. A file system mounted further in is not among that, and is looked up:
# a folder holding one is kept whole and said so, which is no failure, as
# what is mounted is someone's own; a later run removes the folder once it
# is unmounted. (Nor does rm cross from what it is given into a file system
# mounted there meanwhile.)
remove_marked() { # folder marker
  local why found=0
  why=$(LC_ALL=C rmdir -- "$1" 2>&1) && return 0
  mount_in "$1" || found=$?
  case $found in
    0) say "$1 is kept: a file system is mounted at $mount"; return 0 ;;
    2) return 1 ;;
  esac
  [[ $why == *": Directory not empty" || $why == *": File exists" ]] || return 1
  find "$1" -mindepth 1 -maxdepth 1 ! -name "$2" -exec rm -rf --one-file-system -- {} + &&
    rm -rf --one-file-system -- "$1"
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

# An earlier folder moved aside goes back to its place when that is empty;
# otherwise $kept says where it is.
put_back() { # old place
  absent "$2" && mv -T -- "$1" "$2" && return 0
  kept="the earlier $2 is kept as $1"
  return 1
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
# new folders go; an earlier folder it had moved aside goes back when the
# place is empty, or goes when what it was part of is there anew (`in_place`
# says). Only marked folders so named count (.NAME.new.XXXXXX without a PID:
# earlier versions of this script), and none of a run still going; an empty
# one is a folder the run had made but not yet marked. A step that fails
# ends the sweep with nothing more touched; an earlier folder whose place
# another folder took meanwhile is kept beside it, as said, and the sweep
# goes on.
sweep() { # place marker in_place
  local prefix kind f rest
  prefix="${1%/*}/.${1##*/}"
  for kind in new old; do
    for f in "$prefix.$kind".*; do
      rest=${f#"$prefix.$kind."}
      if [[ $rest =~ ^([0-9]+)\.[A-Za-z0-9]{6}$ ]]; then
        ! running "${BASH_REMATCH[1]}" || continue
      else
        [[ $rest =~ ^[A-Za-z0-9]{6}$ ]] || continue
      fi
      if ! marked "$f" "$2"; then
        rmdir -- "$f" 2>/dev/null || true
        continue
      fi
      if [ $kind = new ] || $3; then
        remove_marked "$f" "$2" || { say "$f could not be removed"; return 1; }
      elif ! put_back "$f" "$1"; then
        say "$kept"
        absent "$1" || continue
        return 1
      fi
    done
  done
}
# An earlier medium is done with once a medium is in place; an earlier
# debug folder only once the one in place belongs to the medium in place,
# laid out by the same run (or both by earlier versions, which named none).
medium_in_place() { marked "$dist" "$medium_marker"; }
pair_in_place() {
  local medium_stamp
  marked "$dist" "$medium_marker" && marked "$debug" "$debug_marker" || return 1
  read_stamp "$dist" "$medium_marker"
  medium_stamp=$stamp
  read_stamp "$debug" "$debug_marker"
  [ "$stamp" = "$medium_stamp" ]
}

# A run moves its new debug folder in before its medium. One ended by force
# between the two left its debug folder at its place and no medium at the
# medium's (the earlier one moved aside, if any): that debug folder goes
# back beside, named as the run's new one, for the sweep to remove, so that
# the earlier pair goes back together. Beside a medium in place, a debug
# folder is never taken for a lone one, whatever lies beside.
unpair() {
  local id to
  ! medium_in_place && marked "$debug" "$debug_marker" || return 0
  read_stamp "$debug" "$debug_marker"
  id=$stamp
  [ -n "$id" ] && ! running "${id%%.*}" &&
    marked "${dist%/*}/.${dist##*/}.new.$id" "$medium_marker" || return 0
  to="${debug%/*}/.${debug##*/}.new.$id"
  absent "$to" && mv -T -- "$debug" "$to" || {
    say "$debug belongs to an unfinished medium and could not be moved aside"
    return 1
  }
}
# A tidy step that fails ends the run before anything else is touched.
tidy() {
  unpair &&
    sweep "$dist" "$medium_marker" medium_in_place &&
    sweep "$debug" "$debug_marker" pair_in_place
}

# Whatever ends the script early leaves a whole pair at the place: the new
# one when both new folders are in, else the earlier one (a new folder
# already moved in goes out again). Its new folders go while they are its
# own. A stop says in one line what is at the place, and so does a run that
# failed once its new pair was in.
run="" new_dist="" new_debug="" old_dist="" old_debug="" tidying="" stopped="" mount=""
cleanup() {
  trap '' HUP INT TERM
  set +e
  local said="" kept_all=() in_place=""
  [ -z "$tidying" ] || tidy
  if laid_out_by "$dist" "$medium_marker" "$run" && laid_out_by "$debug" "$debug_marker" "$run"; then
    remove_old "$old_debug" "$debug_marker"
    remove_old "$old_dist" "$medium_marker"
    said="the new medium is in place at $dist"
    in_place=1
  else
    take_out "$debug" "$new_debug" "$debug_marker"
    take_out "$dist" "$new_dist" "$medium_marker"
    discard "$new_dist" "$medium_marker"
    discard "$new_debug" "$debug_marker"
    kept=""
    if [ -n "$old_debug" ] && marked "$old_debug" "$debug_marker"; then
      put_back "$old_debug" "$debug" || kept_all+=("$kept")
    fi
    if [ -n "$old_dist" ] && marked "$old_dist" "$medium_marker"; then
      put_back "$old_dist" "$dist" || kept_all+=("$kept")
    fi
    if [ ${#kept_all[@]} -gt 0 ]; then
      said=${kept_all[0]}${kept_all[1]:+ and ${kept_all[1]}}
    elif marked "$dist" "$medium_marker"; then
      said="the earlier medium is kept at $dist"
    else
      said="no medium was laid out at $dist"
    fi
  fi
  if [ -n "$stopped" ]; then
    echo "make dist: stopped; $said" >&2
  elif [ ${#kept_all[@]} -gt 0 ] || [ -n "$in_place" ]; then
    echo "make dist: $said" >&2
  fi
}
# A new folder already moved in goes back to its name beside the place.
take_out() { # place new marker
  [ -n "$2" ] && absent "$2" && laid_out_by "$1" "$3" "$run" || return 0
  mv -T -- "$1" "$2"
}
# A new folder stopped before its marker was written is still empty.
discard() { # new marker
  [ -n "$1" ] || return 0
  if marked "$1" "$2"; then remove_marked "$1" "$2"; else rmdir -- "$1" 2>/dev/null; fi
}
# An earlier folder moved aside, once the new one is in; a removal cut
# short before may have left it empty and unmarked.
remove_old() { # old marker
  [ -n "$1" ] || return 0
  if marked "$1" "$2"; then
    remove_marked "$1" "$2" || { say "$1 could not be removed"; return 1; }
  else
    rmdir -- "$1" 2>/dev/null || true
  fi
}
# A second signal must not cut the cleanup short: it is ignored first.
stop() { trap '' HUP INT TERM; stopped=$1; exit "$1"; }
trap cleanup EXIT
trap 'stop 129' HUP
trap 'stop 130' INT
trap 'stop 143' TERM

tidying=1
tidy || { tidying=""; exit 1; }
tidying=""
may_replace "$dist" "$medium_marker"
may_replace "$debug" "$debug_marker"
mkdir -p -- "${dist%/*}/"

# Each name is known to the cleanup before the folder exists; the marker is
# its first file. The run is named by its medium's new folder.
new_dist=$(beside "$dist" new)
run=${new_dist##*.new.}
mkdir -m 755 -- "$new_dist" || { new_dist=""; exit 1; }
mark "$new_dist" "$medium_marker"
new_debug=$(beside "$debug" new)
mkdir -m 755 -- "$new_debug" || { new_debug=""; exit 1; }
mark "$new_debug" "$debug_marker"

# Read by the shell itself: a program started for each file of the medium
# costs more than the reading.
is_elf() { # file
  local magic=""
  [ -f "$1" ] && { LC_ALL=C read -r -N 4 magic < "$1"; } 2>/dev/null
  [ "$magic" = $'\x7fELF' ]
}

# A program or library without its debug information, which goes to the
# debug folder beside a link the debugger follows (by the file's name). The
# name is cut from the path, not asked of a program: one a stop cut short
# would leave it empty for a command that still runs.
copy_stripped() { # source target
  objcopy --only-keep-debug "$1" "$new_debug/${2##*/}.debug"
  objcopy --strip-debug --strip-unneeded \
    --add-gnu-debuglink="$new_debug/${2##*/}.debug" "$1" "$2"
}

mkdir -p "$new_dist/Extra" "$new_dist/Sortavo" "$new_dist/English" "$new_dist/Dutch"
copy_stripped "$bin/setup" "$new_dist/setup"
copy_stripped "$bin/setup_report" "$new_dist/setup_report"
others=()
for name in "${files[@]}"; do
  if is_elf "$bin/$name"; then
    copy_stripped "$bin/$name" "$new_dist/Sortavo/$name"
  else
    others+=("$bin/$name")
  fi
done
# The files links point to, not the links: the build's Ocr/ links into the
# build machine's own language files.
[ ${#others[@]} -eq 0 ] || cp -RL -- "${others[@]}" "$new_dist/Sortavo/"
"$bin/sortavo_write_icon" "$new_dist/Sortavo/sortavo.png"
for language in English Dutch; do
  install -m 755 "$source_dir/setup/install.sh" "$new_dist/$language/Setup"
done
links=$(find "$new_dist" -type l)
[ -z "$links" ] || { printf 'make dist: links on the medium:\n%s\n' "$links" >&2; exit 1; }

# The size is what comes before du's tab: the path after it may hold a
# newline.
size=$(du -sh -- "$new_dist")
size=${size%%$'\t'*}

# Both new folders are complete. Both earlier ones are moved aside and both
# new ones moved in before either earlier one is removed, so that a stop at
# any step finds a whole pair to leave at the place. The place is looked at
# again: the layout takes a while.
may_replace "$dist" "$medium_marker" || exit 1
may_replace "$debug" "$debug_marker" || exit 1
absent "$debug" || old_debug=$(beside "$debug" old)
absent "$dist" || old_dist=$(beside "$dist" old)
[ -z "$old_debug" ] || mv -T -- "$debug" "$old_debug"
[ -z "$old_dist" ] || mv -T -- "$dist" "$old_dist"
mv -T -- "$new_debug" "$debug" || { echo "make dist: $debug could not be put in place" >&2; exit 1; }
mv -T -- "$new_dist" "$dist" || { echo "make dist: $dist could not be put in place" >&2; exit 1; }
# Each earlier folder is tried once here (the cleanup tries again only
# after a stop); one that cannot go fails the run, one kept for a file
# system mounted in it does not.
failed=""
remove_old "$old_debug" "$debug_marker" || failed=1
old_debug=""
remove_old "$old_dist" "$medium_marker" || failed=1
old_dist=""
[ -z "$failed" ] || exit 1

# Done: nothing is left to stop, so the line below is the run's last word.
trap '' HUP INT TERM
trap - EXIT
echo "Installation medium: $dist ($size)"
