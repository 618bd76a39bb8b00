#!/usr/bin/env bash
# Runs one test program whole, its tests in a random order, and tells what a
# failure means. The seed is random (or KVZ_TEST_SEED) and named in the log:
#   PROGRAM --gtest_shuffle --gtest_random_seed=SEED
# repeats the order. When tests fail, each of them runs again alone in a
# process of its own: one that passes alone failed only in company, because
# of what the tests before it left behind (or did not leave) or, where it
# waits on time, because the machine was busy; the log says which passed.
# Usage: run_shuffled.sh PROGRAM [gtest arguments...]
set -uo pipefail

program=$1
shift
name=$(basename "$program")
# gtest takes seeds from 1 to 99999 (0 would pick one from the clock).
seed=${KVZ_TEST_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
log=$(mktemp "${TMPDIR:-/tmp}/kvz-shuffled-XXXXXX")
trap 'rm -f "$log"' EXIT

echo "$name: shuffled with seed $seed (rerun: $program --gtest_shuffle --gtest_random_seed=$seed)"
# The program writes to the log file, which is streamed as it grows; the run
# waits for the program alone. (Through a pipe it would wait for every
# process holding the pipe: a child the program started and left behind
# would keep the run waiting for as long as that child lives.)
"$program" --gtest_shuffle --gtest_random_seed="$seed" "$@" >"$log" 2>&1 </dev/null &
pid=$!
tail -n +1 -f --pid="$pid" "$log" &
tail_pid=$!
wait "$pid"
status=$?
# The stream ends by itself within a second once the program has ended.
wait "$tail_pid"
if ((status == 0)); then
  exit 0
fi

# The failed tests are listed at the end of the log; a program that died
# (a sanitizer report, a signal) lists none, and then the test that was
# running when it died is the one to blame.
mapfile -t failed < <(sed -n '/tests\?, listed below:$/,$ s/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$log" | sort -u)
if ((${#failed[@]} == 0)); then
  mapfile -t failed < <(awk '
    /^\[ RUN      \] / { running = $4 }
    /^\[       OK \] / || /^\[  FAILED  \] / || /^\[  SKIPPED \] / { if ($4 == running) running = "" }
    END { if (running != "") print running }' "$log")
fi

# A test the program's watchdog stopped as hung (tests/support/hang_guard.h)
# would only wait out the test limit again alone.
hung=$(sed -n 's/^HUNG: [^:]*: \([^ ]*\.[^ ]*\) has run for .*/\1/p' "$log" | head -n 1)

echo
echo "$name: exit status $status with seed $seed; the failed tests again, each alone:"
limit=20
for test in "${failed[@]:0:$limit}"; do
  if [[ "$test" == "$hung" ]]; then
    echo "  $test: hung, stopped by the test limit; not run again (run: $program --gtest_filter=$test)"
  elif "$program" --gtest_filter="$test" >/dev/null 2>&1; then
    echo "  $test: passes alone: it failed after the tests before it in this order (or on a busy machine)"
  else
    echo "  $test: fails alone as well (run: $program --gtest_filter=$test)"
  fi
done
((${#failed[@]} <= limit)) || echo "  ... and $((${#failed[@]} - limit)) more, not run again"
exit "$status"
