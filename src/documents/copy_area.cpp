/*
 * Picks the folder that document copies go under and builds a copy folder's name from a process id
 * and a clock reading.
 */
#include "documents/copy_area.hpp"

#include <sys/stat.h>

#include <chrono>

#include "platform/safe_files.hpp"

namespace corvanith::documents {

namespace {

// std::to_string has no 128-bit form. Digits go in at the front: 207 grows as "7", "07", "207".
std::string decimal(unsigned __int128 value) {
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  return digits;
}

}  // namespace

std::filesystem::path runtime_dir(const platform::Environment& env) {
  // A NUL would cut the path short at c_str, so stat would check another folder. An empty value
  // fails stat and falls through.
  if (const auto runtime = env.get("XDG_RUNTIME_DIR"); runtime && !platform::holds_nul(*runtime)) {
    struct stat info {};
    if (::stat(runtime->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return *runtime;
  }
  if (const auto temporary = env.get("TMPDIR"); temporary && !temporary->empty()) return *temporary;
  return "/tmp";
}

ClockReading read_precise_clock() {
  // The system clock counts nanoseconds here; floor division keeps a reading before 1970 negative.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // For 0.3 s before 1970 this gives -1 second and 700000000 nanoseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return {static_cast<std::int64_t>(seconds.count()), static_cast<std::int64_t>(nanoseconds.count())};
}

std::string copy_folder_name(std::uint32_t process_id, ClockReading now) {
  unsigned __int128 time = 0;
  if (now.seconds >= 0 && now.nanoseconds >= 0) {
    // Widened first so the product cannot overflow. 2 s and 345 ns give 2000000300.
    time = static_cast<unsigned __int128>(now.seconds) * 1'000'000'000u +
           static_cast<unsigned __int128>(now.nanoseconds / 100) * 100u;
  }
  return std::string(copy_folder_prefix) + std::to_string(process_id) + "-" + decimal(time);
}

}  // namespace corvanith::documents
