#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keys per second of each OpenCL device (a batch after another, HASH160 and Keccak, a prefix
# that hardly ever matches), and the keys a second one host thread draws from the operating
# system (drawKeysPerSecond): a device fed by one thread can go no faster than that.
# Usage: bench/device.sh [path/to/device_bench]
set -euo pipefail
bench=${1:-build/release/bench/device_bench}
"$bench" --benchmark_counters_tabular=true
