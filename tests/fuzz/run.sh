#!/usr/bin/env bash
# Fuzzes each target in turn for the given number of seconds (default 60), starting from its seed
# corpus. Usage: tests/fuzz/run.sh [seconds] [more libFuzzer flags, e.g. -runs=10000000]
# New inputs go to build-fuzz/corpus/<target>/ and crashes to build-fuzz/artifacts/<target>/; the
# seed corpus in the repository is only read. Fails when a target found a crash.
set -uo pipefail
source "$(dirname "$0")/targets.sh"
seconds=${1:-60}
shift || true
"$fuzz_root/tests/fuzz/build.sh" || exit 1
# A smaller quarantine and no fill of fresh allocations make the runs several times faster on a
# virtual machine, where page faults are dear; state files go to memory when /dev/shm is there.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=16}
[ -d /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
status=0
for target in "${fuzz_targets[@]}"; do
  work=$fuzz_build/corpus/$target artifacts=$fuzz_build/artifacts/$target
  mkdir -p "$work" "$artifacts"
  echo "== $target"
  nice "$fuzz_build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$(fuzz_max_len "$target")" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "$work" "$fuzz_root/tests/fuzz/corpus/$target" || status=1
done
exit $status
