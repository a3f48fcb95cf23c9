#!/usr/bin/env bash
# The benchmarks' smoke run (CI's bench-smoke step): every *_bench of the
# build at its smallest sizes (SORTAVO_BENCH_SMOKE=1, and the arguments
# below). It fails when a bench cannot run (or does not end within a
# generous limit), when its two sides disagree on the result ("DISAGREE:"),
# or when it prints no ratio (or one of nan or inf: a side that did nothing). It never fails on a time: timings on a shared
# machine are noise, and a smoke run's figures mean nothing.
#
#   scripts/bench-smoke.sh [build folder] [bench ...]
set -uo pipefail
build_dir=${1:-build}
shift || true
bin="$(cd "$build_dir/bin" && pwd)" || { echo "bench-smoke: no $build_dir/bin" >&2; exit 2; }

# Arguments of the benches that take their sizes on the command line.
smoke_args() {
  case "$1" in
    dbmaint_bench) echo "--subdatabases 2" ;;
  esac
}

if [ $# -gt 0 ]; then benches=("$@"); else
  benches=()
  for p in "$bin"/*_bench; do [ -x "$p" ] && benches+=("$(basename "$p")"); done
fi
[ ${#benches[@]} -gt 0 ] || { echo "bench-smoke: no benchmark in $bin" >&2; exit 1; }

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=()
for b in "${benches[@]}"; do
  log="$logs/$b.log"
  start=$(date +%s)
  # shellcheck disable=SC2046
  (cd "$bin" && SORTAVO_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen \
     timeout --kill-after=10 600 "./$b" $(smoke_args "$b")) >"$log" 2>&1 </dev/null
  rc=$?
  why=""
  if [ ! -x "$bin/$b" ]; then why="not built"
  elif [ $rc -ne 0 ]; then why="exit code $rc"
  elif grep -q '^DISAGREE:' "$log"; then why="its two sides disagree"
  # A goal line (GOAL|name|ours|anchor|ratio|...) carries its ratio too.
  elif ! grep -Eiq '\bratio|^GOAL\|' "$log"; then why="no ratio printed"
  # A side that measured nothing shows as a ratio of nan or inf.
  elif grep -Eiq '(^|[^a-z])-?(nan|inf)([^a-z]|$)' "$log"; then why="a ratio of nan or inf"
  fi
  if [ -n "$why" ]; then
    echo "== $b: FAILED ($why), $(( $(date +%s) - start )) s"
    sed 's/^/   | /' "$log" | tail -n 40
    failed+=("$b")
  else
    echo "== $b: ok, $(( $(date +%s) - start )) s"
    grep -Ei '\bratio|^GOAL\|' "$log" | head -n 6 | sed 's/^/   /'
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "bench-smoke: ${#failed[@]} of ${#benches[@]} failed: ${failed[*]}"
  exit 1
fi
echo "bench-smoke: all ${#benches[@]} benchmarks ran, agreed and printed their ratios"
