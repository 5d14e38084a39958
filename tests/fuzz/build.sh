#!/usr/bin/env bash
# Builds the fuzz targets into build-fuzz/ with clang: every floor compiled for libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer. The shell floor embeds the built pages, so they
# are built first when missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ -f web/dist/index.html ] || npm run --silent build
cmake -S . -B build-fuzz -DCORVANITH_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANITH_WARNINGS_AS_ERRORS="${CORVANITH_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build-fuzz --target fuzz -j"${CORVANITH_BUILD_JOBS:-$(nproc)}"
