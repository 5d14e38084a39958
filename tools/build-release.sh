#!/usr/bin/env bash
# Compiles an optimised Release build (-O3) in build-release/ with warnings as errors, so a warning
# only the optimiser raises cannot come back unseen. Nothing there is run; the pages must be built.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANITH_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-release -j"$(nproc)"
