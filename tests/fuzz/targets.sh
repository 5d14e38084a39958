# The fuzz targets (one tests/fuzz/<name>.cpp each) and their build folder; sourced by check.sh
# and run.sh.
fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fuzz_build=$fuzz_root/build-fuzz
fuzz_targets=()
for source in "$fuzz_root"/tests/fuzz/*.cpp; do
  fuzz_targets+=("$(basename "$source" .cpp)")
done

# The longest input each target is given while fuzzing: the two socket readers reach past the
# 65,536-byte line and frame limits.
fuzz_max_len() {
  case $1 in
    relay_frame | socket_line) echo 70000 ;;
    *) echo 4096 ;;
  esac
}
