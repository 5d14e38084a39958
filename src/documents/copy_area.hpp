#pragma once
// Where decrypted document copies live: each in a folder of its own, named "corvanith-doc-", the
// process id, "-" and the time in nanoseconds, directly under the runtime folder.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/environment.hpp"

namespace corvanith::documents {

inline constexpr std::string_view copy_folder_prefix = "corvanith-doc-";

// XDG_RUNTIME_DIR as written when it names a folder (links followed), else the temporary folder:
// TMPDIR when set and not empty, else "/tmp". Read anew on every call.
std::filesystem::path runtime_dir(const platform::Environment& env);

// A wall-clock reading as seconds and nanoseconds since 1970 (seconds may be negative).
struct ClockReading {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

ClockReading read_precise_clock();

// "corvanith-doc-<pid>-<time>", the time in nanoseconds cut down to whole 100 ns (so it ends in
// "00"), or 0 for a reading before 1970.
std::string copy_folder_name(std::uint32_t process_id, ClockReading now);

}  // namespace corvanith::documents
