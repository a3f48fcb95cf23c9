#!/usr/bin/env bash
# Lays out the installation medium in <build>/dist: the launcher `setup`,
# Extra/ (where the introduction movie goes; none is shipped), Sortavo/ (the
# program folder without tests, benchmarks and test helpers) and the install
# step as English/Setup and Dutch/Setup.
set -euo pipefail
build_dir=${1:-build}
bin="$build_dir/bin"
dist="$build_dir/dist"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

for needed in setup sortavo_main sortavo_reader sortavo_regsvr sortavo_install_archive \
              sortavo_write_icon libTrovBtn.so libvmdbconvert.so; do
  [ -e "$bin/$needed" ] || { echo "make dist: $bin/$needed is not built" >&2; exit 1; }
done

rm -rf "$dist"
mkdir -p "$dist/Extra" "$dist/Sortavo" "$dist/English" "$dist/Dutch"
cp "$bin/setup" "$dist/setup"
for f in "$bin"/* "$bin"/.[!.]*; do
  [ -e "$f" ] || continue
  case "$(basename "$f")" in
    *_tests|*_bench|testlibs|setup|sortavo_write_icon|vmdb_c_host|draw_pictures) continue ;;
    ecf_test_host|winmsg_probe|osl_write) continue ;;  # test helpers
    *.log|*.dat|*.tmp|Scanbases) continue ;;  # left by runs in the build folder
  esac
  cp -R "$f" "$dist/Sortavo/"
done
"$bin/sortavo_write_icon" "$dist/Sortavo/sortavo.png"
for language in English Dutch; do
  install -m 755 "$source_dir/setup/install.sh" "$dist/$language/Setup"
done
echo "Installation medium: $dist"
