#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys per second of a command-line peer and of `orlim-cli search`, side by side: the two run
# alternately, the same number of threads and seconds each, for a few rounds, and the medians
# are printed with their ratio. Alternating matters: on a shared or throttled machine the speed
# drifts by tens of percent within minutes, which one run of each would take for a difference.
#
# It builds no peer; see the README ("Comparing with other tools") for how to build one.
#
# Usage: bench/peers.sh [options] vanitygen++|vanitysearch PEER_BINARY
#   --cli PATH      orlim-cli to measure (default build/release/src/cli/orlim-cli)
#   --seconds N     length of every run (default 20)
#   --rounds N      runs of each program per network (default 3)
#   --threads N     worker threads of both (default 1)
#   --networks "…"  networks to compare (default: all that the peer searches)
set -euo pipefail

cli=build/release/src/cli/orlim-cli
seconds=20
rounds=3
threads=1
networks=""
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --cli) cli=$2 ;;
    --seconds) seconds=$2 ;;
    --rounds) rounds=$2 ;;
    --threads) threads=$2 ;;
    --networks) networks=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
if [[ $# -ne 2 ]]; then
  sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
kind=$1
peer=$(realpath "$2")
cli=$(realpath "$cli")

# Patterns no run will meet, written as each program wants them. Both search the same thing:
# a prefix, the only kind every peer offers.
case $kind in
  vanitygen++) : "${networks:=btc eth tron}" ;;
  vanitysearch) : "${networks:=btc}" ;;
  *) echo "peer must be vanitygen++ or vanitysearch" >&2; exit 2 ;;
esac
pattern() {
  case $1 in
    btc) echo 1zzzzzzzzz ;;
    eth) echo 0xfffffffffff ;;
    tron) echo TRzzzzzzzz ;;
  esac
}

# Keys per second of a peer: the last total it printed over the run's length, start-up
# included. Its own speed figure is a moving estimate that starts high (vanitygen++ shows half
# as much again in its first seconds), so the total is the fairer count.
peer_rate() {
  local args
  case $kind/$1 in
    vanitygen++/btc) args=(-t "$threads" "$(pattern btc)") ;;
    vanitygen++/eth) args=(-t "$threads" -C ETH "$(pattern eth)") ;;
    vanitygen++/tron) args=(-t "$threads" -C TRX "$(pattern tron)") ;;
    vanitysearch/btc) args=(-t "$threads" "$(pattern btc)") ;;
    *) echo "$kind does not search $1" >&2; exit 2 ;;
  esac
  # vanitygen++ reads its prefix table from the folder it runs in.
  (cd "$(dirname "$peer")" && timeout "$seconds" "$peer" "${args[@]}" 2>&1 || true) |
    tr '\r' '\n' | grep -o '\[[Tt]otal [0-9.^]*\]' | tail -n 1 |
    awk -v s="$seconds" '{ t = substr($2, 1, length($2) - 1);
                            n = (t ~ /^2\^/) ? 2 ^ substr(t, 3) : t;  # VanitySearch prints 2^x
                            printf "%.0f\n", n / s }'
}

orlim_rate() {
  # orlim-cli takes the prefix after the network's leading characters ("1", "0x", "T").
  local lead=1 start end keys
  case $1 in eth) lead=2 ;; esac
  # Keys over the whole run, start-up included, as for the peer. A search that runs out of time
  # ends with status 1; its last line is the summary.
  start=$(date +%s.%N)
  keys=$({ "$cli" search --network "$1" --prefix "$(pattern "$1" | cut -c$((lead + 1))-)" --threads "$threads" \
             --duration "$seconds" 2>&1 >/dev/null || true; } | tail -n 1 | sed -n 's/^\([0-9]*\) keys checked.*/\1/p')
  end=$(date +%s.%N)
  awk -v k="$keys" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f\n", k / (b - a) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'); $threads thread(s), $rounds x ${seconds} s each"
printf '%-6s %14s %14s %7s\n' network "$kind" orlim-cli ratio
for network in $networks; do
  peer_rates=() orlim_rates=()
  for ((r = 0; r < rounds; r++)); do
    peer_rates+=("$(peer_rate "$network")")
    orlim_rates+=("$(orlim_rate "$network")")
  done
  p=$(printf '%s\n' "${peer_rates[@]}" | median)
  o=$(printf '%s\n' "${orlim_rates[@]}" | median)
  printf '%-6s %14.0f %14.0f %7.2f   (runs: %s | %s)\n' "$network" "$p" "$o" "$(awk -v o="$o" -v p="$p" 'BEGIN { print (p > 0) ? o / p : 0 }')" \
    "${peer_rates[*]}" "${orlim_rates[*]}"
done
