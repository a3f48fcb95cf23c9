#!/usr/bin/env bash
# Runs every benchmark program of the build (or those named) and prints
# their figures.
set -euo pipefail
build_dir=${1:-build}
shift || true
cd "$build_dir/bin"
if [ $# -gt 0 ]; then progs=("$@"); else progs=(*_bench); fi
for p in "${progs[@]}"; do
  [ -x "$p" ] || continue
  echo "== $p"
  "./$p"
done
