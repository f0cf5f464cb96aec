#!/usr/bin/env bash
# Builds the benchmark program in build-bench and runs it; arguments go to Google Benchmark,
# for example --benchmark_filter=Display. Figures print as a table, then the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh bench
exec build-bench/bench/meshreel_bench "$@"
