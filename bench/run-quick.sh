#!/usr/bin/env bash
# Runs every bench of a build once, small and quick, and fails when any of them does not
# end with exit code 0; `make sanitize-bench` runs it on the benches built with the
# sanitizers. Each bench's output goes to QUICK_LOGS (default: a folder quick-logs next
# to the benches); the tail of a failed one is printed.
#
#   bench/run-quick.sh BUILD/bench [bench names...]
#
# Quick means: one repetition (PELIDOR_BENCH_RUNS=1), each benchmark run once
# (--benchmark_min_time), the benches' data shrunk (PELIDOR_BENCH_QUICK=1, see
# BenchMain.h) and a document tree of 2,000 files.
set -uo pipefail
dir=${1:?usage: run-quick.sh BENCH_FOLDER [names...]}
shift
logs=${QUICK_LOGS:-$dir/quick-logs}
mkdir -p "$logs"
export PELIDOR_BENCH_QUICK=1 PELIDOR_BENCH_RUNS=1
export PELIDOR_DOC_TREE_FILES=${PELIDOR_DOC_TREE_FILES:-2000}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for bench in "$dir"/*Bench; do
    [ -x "$bench" ] && names+=("$(basename "$bench")")
  done
fi

failed=()
for name in "${names[@]}"; do
  case $name in
    # Starts the program itself (the pelidor of the same build): a small list, one run.
    ListMemoryBench) args=(200 --runs=1 --settle=0) ;;
    # Their sizes are registered by name: the smallest.
    ComputerTreeBench | ComputersTableBench) args=(--benchmark_min_time=0.000001 '--benchmark_filter=/20000$') ;;
    *) args=(--benchmark_min_time=0.000001) ;;
  esac
  start=$SECONDS
  "$dir/$name" "${args[@]}" >"$logs/$name.log" 2>&1
  code=$?
  printf '%-24s exit %3d  %4d s\n' "$name" "$code" "$((SECONDS - start))"
  if [ "$code" -ne 0 ]; then
    failed+=("$name")
    tail -n 30 "$logs/$name.log" | sed 's/^/    /'
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Benches that did not end cleanly: ${failed[*]} (logs in $logs)"
  exit 1
fi
echo "Every bench ended with exit code 0 (logs in $logs)."
