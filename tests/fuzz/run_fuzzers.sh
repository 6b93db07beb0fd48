#!/usr/bin/env bash
# Builds the fuzz targets with clang in their own build directory and runs each for the
# given number of seconds, from its seed corpus in tests/fuzz/corpus/ and the corpus the
# earlier runs grew. Prints each target's executions and findings; exits 1 when any target
# found a crash, whose input is kept in BUILD_DIR/findings/.
#   tests/fuzz/run_fuzzers.sh SECONDS [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:?usage: run_fuzzers.sh SECONDS [BUILD_DIR]}
build=${2:-build-fuzz}
targets=(fuzz_items fuzz_numbers fuzz_namelist fuzz_player_record fuzz_monster_level fuzz_keys
  fuzz_terminfo_delays fuzz_journal_recovery fuzz_generation_manifest
  fuzz_set_values fuzz_history fuzz_import)

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORD_FUZZ=ON -DBUILD_TESTING=OFF --log-level=WARNING
ninja -C "$build" fuzzers >/dev/null

mkdir -p "$build/findings"
clean=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/findings/$target.log"
  mkdir -p "$corpus"
  status=0
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if ((status == 0)); then
    echo "fuzz: $target: ${runs:-0} executions, no findings"
    clean=$((clean + 1))
  else
    echo "fuzz: $target: FINDING after ${runs:-?} executions (exit $status); see $log"
    grep -E 'runtime error|ERROR:|SUMMARY:' "$log" | head -5 | sed 's/^/  /'
  fi
done
failed=$((${#targets[@]} - clean))
echo "fuzz: $clean passed, $failed failed"
((failed == 0))
