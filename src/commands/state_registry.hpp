#pragma once
// The managed state objects: each registered once under its type by the setup hook and looked up
// by type by the commands. The registry's lock is held for one insert or one look-up only; what a
// command does with the object happens under that object's own lock, if any.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace corvanith::dispatch {

class StateRegistry {
 public:
  // False when an object of this type is already managed; the first stays.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    if (!state) return false;
    std::lock_guard guard(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  // The object of this type, or nothing when none is managed.
  template <class T>
  std::shared_ptr<T> find() const {
    std::lock_guard guard(mutex_);
    const auto found = states_.find(std::type_index(typeid(T)));
    if (found == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace corvanith::dispatch
