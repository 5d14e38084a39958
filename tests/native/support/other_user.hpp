#pragma once
// A second local user, made for one test and removed after it: what another person on the same
// machine could do is tried from a process running as this user. Needs root and useradd.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace corvanith::testing_support {

class OtherUser {
 public:
  // Nothing when the user cannot be made (not root, no useradd); the caller skips then.
  static std::optional<OtherUser> create() {
    if (::geteuid() != 0) return std::nullopt;
    OtherUser user("corvtest" + std::to_string(::getpid()));
    (void)run("userdel -f " + user.name_ + " >/dev/null 2>&1");  // left over from a run that was killed
    // Another test adding a user at the same moment holds /etc/passwd's lock for a while.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (run("useradd --system --no-create-home --shell /usr/sbin/nologin " + user.name_ + " >/dev/null 2>&1")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const passwd* entry = ::getpwnam(user.name_.c_str());
    if (!entry) return std::nullopt;
    user.uid_ = entry->pw_uid;
    user.gid_ = entry->pw_gid;
    user.made_ = true;
    return user;
  }

  OtherUser(OtherUser&& other) noexcept
      : name_(std::move(other.name_)), uid_(other.uid_), gid_(other.gid_), made_(std::exchange(other.made_, false)) {}
  OtherUser& operator=(OtherUser&&) = delete;
  ~OtherUser() {
    if (made_) (void)run("userdel -f " + name_ + " >/dev/null 2>&1");
  }

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }

  // In a forked child only: becomes this user for good (group first, while still allowed).
  bool become() const { return ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0; }

 private:
  explicit OtherUser(std::string name) : name_(std::move(name)) {}
  static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
};

}  // namespace corvanith::testing_support
