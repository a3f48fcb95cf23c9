#!/bin/sh
# The install step of the installation medium, laid out by `make dist` as
# English/Setup and Dutch/Setup (one script, two names; the folder it lies
# in chooses the language of its report). Usage: Setup [folder]
#
# Copies the medium's Sortavo/ folder to the folder (default ~/Sortavo),
# registers the two components there for the user running it, writes the
# default archive when it is missing (never over one), and adds the
# desktop menu entries of the program and the reader.
set -u

here=$(cd "$(dirname "$0")" && pwd)
language=$(basename "$here")
medium=$(dirname "$here")

say() {
  if [ "$language" = Dutch ]; then printf '%s\n' "$2"; else printf '%s\n' "$1"; fi
}
# The last word goes on screen as well, in a box, where there is a screen:
# started from the launcher, nobody reads standard output.
report() { # --installed|--failed text
  [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 0
  [ -x "$medium/setup_report" ] || return 0
  if [ "$language" = Dutch ]; then
    "$medium/setup_report" "$1" --dutch "$2"
  else
    "$medium/setup_report" "$1" "$2"
  fi
}
fail() {
  say "$1" "$2" >&2
  report --failed "$(say "$1" "$2")"
  exit 1
}

[ -d "$medium/Sortavo" ] ||
  fail "The installation files were not found in $medium/Sortavo." \
       "De installatiebestanden zijn niet gevonden in $medium/Sortavo."

target=${1:-$HOME/Sortavo}
mkdir -p -- "$target" ||
  fail "The folder $target could not be created." "De map $target kon niet worden gemaakt."
target=$(cd -- "$target" && pwd)
[ "$target" != "$medium/Sortavo" ] ||
  fail "Choose a folder outside the installation medium." "Kies een map buiten het installatiemedium."

say "Installing Sortavo in $target ..." "Sortavo wordt geïnstalleerd in $target ..."
cp -R -- "$medium/Sortavo/." "$target/" ||
  fail "The files could not be copied to $target." "De bestanden konden niet naar $target worden gekopieerd."

for component in libTrovBtn.so libvmdbconvert.so; do
  "$target/sortavo_regsvr" "$target/$component" ||
    fail "The component $component could not be registered." \
         "Het onderdeel $component kon niet worden geregistreerd."
done

"$target/sortavo_install_archive" "$target" ||
  fail "The default archive could not be written." "Het standaardarchief kon niet worden geschreven."

# A value of a desktop entry's Exec key: the path in double quotes, with
# the characters the quoting and the entry's own escapes know escaped.
exec_quote() {
  printf '"%s"' "$(printf '%s' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' \
    -e 's/`/\\\\`/g' -e 's/\$/\\\\$/g' -e 's/%/%%/g')"
}
# A plain string value: backslashes escaped.
plain() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g'
}

applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p -- "$applications" ||
  fail "The menu entries could not be added." "De menu-items konden niet worden toegevoegd."

entry() { # file name comment program
  cat > "$applications/$1" <<ENTRY
[Desktop Entry]
Type=Application
Name=$2
Comment=$3
Exec=$(exec_quote "$target/$4")
Path=$(plain "$target")
Icon=$(plain "$target/sortavo.png")
Terminal=false
Categories=Office;
ENTRY
  if command -v desktop-file-validate > /dev/null 2>&1; then
    desktop-file-validate "$applications/$1" ||
      fail "The menu entry $1 is not valid." "Het menu-item $1 is niet geldig."
  fi
}
entry sortavo.desktop "Sortavo" "Scan and file documents" sortavo_main
entry sortavo-reader.desktop "Sortavo Reader" "Read and search filed documents" sortavo_reader

say "Sortavo is installed in $target." "Sortavo is geïnstalleerd in $target."
report --installed "$(say "Sortavo is installed in $target." "Sortavo is geïnstalleerd in $target.")"
