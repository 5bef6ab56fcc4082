#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys per second of `orlim-cli search` itself, with 1 and 2 workers on each network, for a
# pattern that practically never matches (so the figure is the search, not the printing).
# Usage: bench/cli_throughput.sh [path/to/orlim-cli] [seconds]
set -euo pipefail
cli=${1:-build/release/src/cli/orlim-cli}
seconds=${2:-10}
printf '%-6s %-8s %s\n' network threads keys/s
for network in btc eth tron; do
  case $network in
    eth) pattern=ffffffffff ;;
    *) pattern=zzzzzzzzz ;;
  esac
  for threads in 1 2; do
    summary=$("$cli" search --network "$network" --suffix "$pattern" --threads "$threads" \
                --duration "$seconds" 2>&1 >/dev/null | tail -n 1 || true)
    rate=$(sed -n 's/.*(\([0-9]*\) keys\/s).*/\1/p' <<<"$summary")
    printf '%-6s %-8s %s\n' "$network" "$threads" "$rate"
  done
done
