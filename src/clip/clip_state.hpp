#pragma once
// The copy command's state for the life of the process: the clipboard, the copy generation and
// the clears still waiting on the main loop.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/secret_clipboard.hpp"

namespace corvanith::clip {

// Created at the first copy and shared with every pending clear.
struct ClipShared {
  std::shared_ptr<platform::SecretClipboard> clipboard;
  // Serialises the program's own uses of the clipboard: a copy's write against a clear.
  std::mutex clipboard_lock;
  // Raised by one at every successful copy; a clear acts only while it still holds its copy's value.
  std::atomic<std::uint64_t> generation{0};
  // Names each attempt to place a text, so that a failed one can be taken back.
  std::uint64_t next_offer = 0;
  // Pending clears on the main loop, by GLib source id: the generation and the offer each one clears.
  struct Pending {
    std::uint64_t generation;
    std::uint64_t offer;
  };
  std::map<unsigned, Pending> pending;
};

class ClipState {
 public:
  using ClipboardOpener = std::function<std::shared_ptr<platform::SecretClipboard>()>;

  // The clipboard is opened at the first copy: the GTK clipboard unless a test injects its own.
  ClipState();
  explicit ClipState(ClipboardOpener open_clipboard);
  // Pending clears are cancelled (the process's state lives to the end; a test's state does not).
  ~ClipState();
  ClipState(const ClipState&) = delete;
  ClipState& operator=(const ClipState&) = delete;

  // Held for the whole of one copy.
  std::mutex lock;
  std::shared_ptr<ClipShared> shared;  // absent until the first copy
  ClipboardOpener open_clipboard;
};

}  // namespace corvanith::clip
