#!/usr/bin/env bash
# Builds the fuzz targets and runs each once over its seed corpus (tests/fuzz/corpus/<target>/),
# with no fuzzing time. One test per target; ends with "N passed, N failed".
set -uo pipefail
source "$(dirname "$0")/targets.sh"
passed=0 failed=0
if ! "$fuzz_root/tests/fuzz/build.sh"; then
  echo "!! the fuzz build failed"
  echo "0 passed, ${#fuzz_targets[@]} failed"
  exit 1
fi
for target in "${fuzz_targets[@]}"; do
  inputs=("$fuzz_root/tests/fuzz/corpus/$target"/*)
  if [ ! -e "${inputs[0]}" ]; then
    echo "!! $target: no seed corpus"; failed=$((failed + 1)); continue
  fi
  if "$fuzz_build/tests/fuzz/fuzz_$target" "${inputs[@]}" >"$fuzz_build/$target.check.log" 2>&1; then
    echo "ok $target (${#inputs[@]} inputs)"; passed=$((passed + 1))
  else
    echo "!! $target failed:"; tail -n 40 "$fuzz_build/$target.check.log"; failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
