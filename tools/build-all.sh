#!/usr/bin/env bash
# Builds the pages (web/dist) and then the native program, which embeds them. Warnings stop the
# build when CORVANITH_WARNINGS_AS_ERRORS=ON (the test script sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
cmake -S . -B build -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" \
  -DCORVANITH_WARNINGS_AS_ERRORS="${CORVANITH_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
