#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Resident memory of `orlim-cli search` over time when its consumer cannot keep up: every key
# matches, and standard output is either a pipe nobody reads (blocked after 64 KiB) or /dev/null
# (each printed line is re-derived first, so the main thread is the slow part). The workers wait
# when the main thread is behind, so the figure should stay flat.
# Usage: bench/cli_memory.sh [path/to/orlim-cli] [seconds] [threads]
set -euo pipefail
cli=${1:-build/release/src/cli/orlim-cli}
seconds=${2:-60}
threads=${3:-2}
step=$(( seconds >= 60 ? 10 : 2 ))

sample() {  # pid label
  local pid=$1 label=$2 t=0 line="$2:"
  while (( t <= seconds )); do
    line+=" $(awk '/VmRSS/ {printf "%d", $2/1024}' "/proc/$pid/status" 2>/dev/null || echo -)"
    sleep "$step"
    t=$(( t + step ))
  done
  echo "$line   (MiB every ${step} s)"
}

# A pipe into a reader that never reads: the search blocks on its first full pipe.
fifo=$(mktemp -u)
mkfifo "$fifo"
exec 7<>"$fifo"  # held open for reading, never read
"$cli" search --network eth --count 1000000000 --threads "$threads" >"$fifo" 2>/dev/null &
pid=$!
sample "$pid" "stdout blocked        "
kill -INT "$pid"; wait "$pid" || true
exec 7>&-; rm -f "$fifo"

"$cli" search --network eth --count 1000000000 --threads "$threads" >/dev/null 2>/dev/null &
pid=$!
sample "$pid" "every key printed     "
kill -INT "$pid"; wait "$pid" || true
