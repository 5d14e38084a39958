#pragma once
// The canonical paths of the downloads saved during this run. Membership is what lets a saved
// download be read back; entries are never removed. The lock is held for one insert or one test
// only, never across a file-system call.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace corvanith::documents {

class SavedDocuments {
 public:
  void add(const std::filesystem::path& canonical) {
    std::lock_guard lock(mutex_);
    paths_.insert(canonical.native());
  }
  bool contains(const std::filesystem::path& canonical) const {
    std::lock_guard lock(mutex_);
    return paths_.count(canonical.native()) != 0;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> paths_;
};

}  // namespace corvanith::documents
