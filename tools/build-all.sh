#!/usr/bin/env bash
# Builds the pages (web/dist) and then the native program, which embeds them.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
cmake -S . -B build -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)"
