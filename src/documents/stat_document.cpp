/*
 * Answers a file's size and modification time as a two-number JSON array. The path must pass
 * authorization before any work is queued, and the canonical result is what stat later examines on
 * the pool.
 */
#include "documents/stat_document.hpp"

#include "documents/authorize_path.hpp"
#include "platform/os_error.hpp"

namespace corvanith::documents {

std::string document_stat_json(std::uint64_t size, std::int64_t seconds, std::int64_t nanoseconds) {
  std::uint64_t milliseconds = 0;
  if (seconds >= 0) {
    // The division drops the part below a millisecond: 2 seconds and 345,678,901 nanoseconds give
    // 2000 + 345 = 2345. Negative seconds skip this, as the cast to unsigned would turn them into
    // a huge number.
    milliseconds = static_cast<std::uint64_t>(seconds) * 1000u + static_cast<std::uint64_t>(nanoseconds / 1'000'000);
  }
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict for "[" + std::string.
  std::string json = "[";
  json += std::to_string(size);
  json += ',';
  json += std::to_string(milliseconds);
  json += ']';
  return json;
}

void stat_document(std::string_view path, const SavedDocuments& saved, const platform::Environment& env,
                   const BlockingRunner& runner, AnswerSink answer) {
  auto authorized = authorize_document_path(path, saved, env);
  if (!authorized) return answer(CommandAnswer::error(authorized.error()));
  answer_from_blocking_pool(
      runner, "stat_blocking",
      [canonical = std::move(authorized).value().canonical_path]() {
        struct stat info {};
        // The file can vanish between the check and this call; that is answered as the system's
        // error text.
        if (::stat(canonical.c_str(), &info) != 0) return CommandAnswer::error(platform::last_os_error_text());
        return CommandAnswer::json_text(
            document_stat_json(static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec));
      },
      std::move(answer));
}

}  // namespace corvanith::documents
