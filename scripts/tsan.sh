#!/usr/bin/env bash
# Builds quorvalen-report and its tests with ThreadSanitizer in build-tsan and runs them:
# the files read on worker threads while one thread accumulates them. Only the report and
# its tests: nothing else of the program runs more than one thread.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVALEN_TSAN=ON -DQUORVALEN_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan --target quorvalen-report report_test read_ahead_test -j "$jobs"
# Any report of a race fails the run, and the end-to-end tests see it as a non-zero status.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^(ReadAheadTest|ReportTest)\.'
