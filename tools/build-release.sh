#!/usr/bin/env bash
# Compiles the program as an optimised Release build (-O3) in build-release/ with warnings as
# errors, so a warning only the optimiser raises cannot come back unseen. Every floor library is
# compiled on the way; the tests are not built or run there, and the test-automation flag is not
# honoured. The pages must be built first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCORVANITH_WARNINGS_AS_ERRORS=ON -DCORVANITH_TESTING=OFF >/dev/null
cmake --build build-release --target corvanith -j"$(nproc)"
