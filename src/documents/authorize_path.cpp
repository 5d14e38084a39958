#include "documents/authorize_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8_lossy.hpp"
#include "documents/copy_area.hpp"
#include "platform/safe_files.hpp"

namespace corvanith::documents {

namespace {

// True when `inner` lies below `outer`, comparing whole components.
bool lies_below(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto inner_part = inner.begin();
  for (const auto& outer_part : outer) {
    if (outer_part.empty()) continue;  // the empty name after a trailing separator
    if (inner_part == inner.end() || *inner_part != outer_part) return false;
    ++inner_part;
  }
  return inner_part != inner.end();
}

bool is_copy_folder_name(const std::string& name) {
  return name.size() >= copy_folder_prefix.size() && name.compare(0, copy_folder_prefix.size(), copy_folder_prefix) == 0 &&
         is_valid_utf8(name);
}

bool owned_by_us(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

Result<AuthorizedPath> authorize_document_path(std::string_view path, const SavedDocuments& saved,
                                               const platform::Environment& env) {
  auto canonical = platform::canonical_path(std::filesystem::path(std::string(path)));
  if (!canonical) return fail(canonical.error());
  if (saved.contains(canonical.value())) return AuthorizedPath{std::move(canonical).value(), false};

  const auto runtime = platform::canonical_path(runtime_dir(env));
  if (!runtime) return fail(runtime.error());

  const std::filesystem::path folder = canonical.value().parent_path();
  // The folder itself must be below the runtime folder: a runtime folder that happens to carry
  // the prefix in its own name does not make every file in it a copy.
  if (folder == canonical.value() || !lies_below(folder, runtime.value())) return fail("not_allowed");
  if (!is_copy_folder_name(folder.filename().native())) return fail("not_allowed");
  if (!owned_by_us(folder)) return fail("not_allowed");
  return AuthorizedPath{std::move(canonical).value(), true};
}

}  // namespace corvanith::documents
