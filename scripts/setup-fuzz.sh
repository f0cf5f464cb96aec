#!/usr/bin/env bash
# Installs libFuzzer beside what scripts/setup.sh installs. libFuzzer is part of clang's
# runtime, packaged per clang version: look where the clang at hand keeps its runtime, and
# install the package of its version if the fuzzer is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if ! compgen -G "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer*.a" >/dev/null; then
  scripts/install-packages.sh "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
