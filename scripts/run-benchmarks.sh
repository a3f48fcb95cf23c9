#!/usr/bin/env bash
# Runs every benchmark program of the build (or those named) and prints
# their figures, then one table of the goals they measured: each goal, our
# figure, the anchor's, their ratio, the ratio the goal allows, and whether
# it was met (bench/README.md lists each bench with its anchor and goal).
set -uo pipefail
build_dir=${1:-build}
shift || true
cd "$build_dir/bin" || exit 2
if [ $# -gt 0 ]; then progs=("$@"); else progs=(*_bench); fi
goals=$(mktemp)
trap 'rm -f "$goals"' EXIT
failed=()
for p in "${progs[@]}"; do
  [ -x "$p" ] || continue
  echo "== $p"
  # The goal lines go to the table; everything else is shown as it comes.
  "./$p" | tee -a "$goals" | grep -v '^GOAL|'
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed+=("$p")
done
echo
echo "== Goals"
{
  echo "goal|ours|anchor|ratio|goal's ratio|met"
  grep '^GOAL|' "$goals" | cut -d'|' -f2-
} | column -t -s'|'
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]}"
  exit 1
fi
