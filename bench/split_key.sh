#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a split-key search costs, and what an MPI job of two processes gives against one process
# with two workers. Each pair runs alternately for a few rounds and the medians are printed with
# their ratio: on a shared machine speed drifts by tens of percent within minutes.
#
# Usage: bench/split_key.sh [--cli PATH] [--seconds N] [--rounds N] [--networks "…"]
#   --cli PATH      orlim-cli to measure (default build/release/src/cli/orlim-cli)
#   --seconds N     length of every run (default 10)
#   --rounds N      runs of each kind (default 3)
#   --networks "…"  networks to measure (default "btc eth tron")
set -euo pipefail

cli=build/release/src/cli/orlim-cli
seconds=10
rounds=3
networks="btc eth tron"
while [[ $# -gt 0 ]]; do
  case $1 in
    --cli) cli=$2 ;;
    --seconds) seconds=$2 ;;
    --rounds) rounds=$2 ;;
    --networks) networks=$2 ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
  shift 2
done
cli=$(realpath "$cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
p=$("$cli" split-key new --out "$work/owner.key" 2>/dev/null)
as_root=()
if [[ $(id -u) -eq 0 ]]; then as_root=(--allow-run-as-root); fi

# A suffix no run meets, so every key is checked to its end and nothing is printed.
suffix() { [[ $1 == eth ]] && echo ffffffffff || echo zzzzzzzzz; }

# Keys per second from the summary line: "N keys checked in S s … (R keys/s)".
rate() { sed -n 's/.*(\([0-9]*\) keys\/s).*/\1/p' | tail -1; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

run() {  # kind network; a search that runs out of time ends with status 1, as expected here
  local common=(--network "$2" --suffix "$(suffix "$2")" --duration "$seconds")
  case $1 in
    normal) { "$cli" search "${common[@]}" --threads 1 2>&1 >/dev/null || true; } | rate ;;
    split) { "$cli" search "${common[@]}" --threads 1 --public-key "$p" 2>&1 >/dev/null || true; } | rate ;;
    threads2) { "$cli" search "${common[@]}" --threads 2 --public-key "$p" 2>&1 >/dev/null || true; } | rate ;;
    mpi2) { mpirun "${as_root[@]}" -n 2 "$cli" search --mpi "${common[@]}" --threads 1 --public-key "$p" \
              2>&1 >/dev/null || true; } | rate ;;
  esac
}

compare() {  # label kindA kindB network
  local a=() b=()
  for ((i = 0; i < rounds; i++)); do
    a+=("$(run "$2" "$4")")
    b+=("$(run "$3" "$4")")
  done
  local ma mb
  ma=$(printf '%s\n' "${a[@]}" | median)
  mb=$(printf '%s\n' "${b[@]}" | median)
  awk -v n="$4" -v l="$1" -v a="$ma" -v b="$mb" 'BEGIN { printf "%-5s %-28s %10s %10s  %.3f\n", n, l, a, b, b / a }'
}

printf '%-5s %-28s %10s %10s  %s\n' net comparison "A keys/s" "B keys/s" "B/A"
for net in $networks; do
  compare "split-key (B) vs normal (A)" normal split "$net"
  compare "mpirun -n 2 (B) vs 2 thr (A)" threads2 mpi2 "$net"
done
