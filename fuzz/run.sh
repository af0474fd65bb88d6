#!/usr/bin/env bash
# Runs the built fuzz targets side by side, each for a bounded time.
#   fuzz/run.sh <fuzz build folder> <seconds> [target...]
# Each target starts from a working copy of its committed seeds (new inputs
# stay in the build folder), reads the committed crash inputs too, and writes
# any fault it finds to <build>/artifacts/<target>/. Logs: <build>/logs/.
# FUZZ_TIMEOUT (seconds per input, default 5) and FUZZ_RSS_MB (default 2048)
# bound each input.
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/*_fuzz.cpp; do
    n=$(basename "$f" _fuzz.cpp)
    targets+=("${n,,}")
  done
fi
mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$t"
  if [ ! -x "$exe" ]; then
    echo "fuzz: no target $exe" >&2
    exit 1
  fi
  work="$build/corpus/$t"
  mkdir -p "$work" "$build/artifacts/$t"
  [ -d "$here/corpus/$t" ] && cp -n "$here/corpus/$t"/* "$work"/ 2>/dev/null
  dirs=("$work")
  [ -d "$here/crashes/$t" ] && dirs+=("$here/crashes/$t")
  timeout=${FUZZ_TIMEOUT:-5}
  # A calls input may end on one long bounded call (a contact move of 100,000
  # steps among fifty instances takes seconds in this build): three times the bound.
  [ "$t" = calls ] && timeout=$((timeout * 3))
  opts=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="${FUZZ_RSS_MB:-2048}"
        -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1)
  dict="$here/$t.dict"
  [ "$t" = debugfile ] && dict="$here/gamefile.dict" # the side file has the game file's framing
  [ -f "$dict" ] && opts+=(-dict="$dict")
  echo "fuzz: $t for $seconds s (log $build/logs/$t.log)"
  "$exe" "${opts[@]}" "${dirs[@]}" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAULT; failed=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' | tail -1)
  echo "fuzz: $t: $status, ${runs:-?} inputs executed"
  if [ $status = FAULT ]; then
    grep -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$build/logs/$t.log" | sed 's/^/  /'
    ls "$build/artifacts/$t" | sed "s|^|  artifact: $build/artifacts/$t/|"
  fi
done
exit $failed
