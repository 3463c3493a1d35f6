#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for the given number of seconds (default 60)
# and prints, per target, the runs, the coverage reached, the inputs it added and any
# crash, then a summary table. Exits non-zero when a target crashed or hung.
#
#   scripts/fuzz.sh [seconds] [target ...]
#
# FUZZ_BUILD: the fuzz build folder (default build-fuzz, made by `make fuzz`).
# FUZZ_JOBS: targets run at once (default 3), each under `nice -n 10`. FUZZ_SEED: a fixed
# seed for libFuzzer (CI uses one, so that its short run repeats itself).
# Each target grows its own corpus in $FUZZ_BUILD/corpus/<target> from the seeds in
# tests/fixtures/fuzz/<target>; a crashing input is kept in $FUZZ_BUILD/crashes/<target>/.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-3}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [seconds] [target ...]" >&2
  exit 2
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -f "$exe" ] && [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets in $build/fuzz: run 'make fuzz' first." >&2
  exit 2
fi

logs="$build/fuzz-logs"
mkdir -p "$logs"

run_one() {
  local target=$1 exe="$build/fuzz/fuzz_$1"
  local corpus="$build/corpus/$target" crashes="$build/crashes/$target" seeds="tests/fixtures/fuzz/$target"
  mkdir -p "$corpus" "$crashes"
  [ -d "$seeds" ] || seeds=""
  # A hang of 25 s counts as a fault; memory is capped below the machine's size.
  # FUZZ_SEED fixes libFuzzer's random choices, so that a short run repeats itself.
  nice -n 10 "$exe" -max_total_time="$seconds" ${FUZZ_SEED:+-seed=$FUZZ_SEED} -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" $seeds >"$logs/$target.log" 2>&1
  echo $? >"$logs/$target.rc"
}

running=0
for target in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    echo "No fuzz target '$target' in $build/fuzz." >&2
    exit 2
  fi
  rm -f "$logs/$target.rc"
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '\n%-22s %10s %8s %8s %6s  %s\n' target runs cov features new result
for target in "${targets[@]}"; do
  log="$logs/$target.log"
  rc=$(cat "$logs/$target.rc" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  if [ "$rc" != 0 ]; then
    failed=1
    artifact=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | sed 's/Test unit written to //')
    reason=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [a-z-]+|runtime error: .*|broken rule: .*|ERROR: libFuzzer: [a-z-]+' "$log")
    result="FAILED ${reason:-exit $rc} ${artifact:+($artifact)}"
  fi
  printf '%-22s %10s %8s %8s %6s  %s\n' "$target" "${runs:--}" "${cov:--}" "${ft:--}" "${added:--}" "$result"
done
echo "Logs: $logs/"
exit $failed
