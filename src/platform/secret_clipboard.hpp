#pragma once
// The system clipboard as the copy command sees it: a text offered together with the marker that
// asks clipboard managers and history tools to leave it alone, and taken back only while the
// offer on the clipboard is still the one we made.
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace corvanith::platform {

class SecretClipboard {
 public:
  // Names one offer, so that a later clear can tell whether the clipboard still holds it.
  using OfferId = std::uint64_t;

  virtual ~SecretClipboard() = default;

  // Places `text` on the clipboard as the offer `id`, marked as secret. On failure part of the
  // offer may already be on the clipboard; the caller withdraws it.
  virtual Result<void> offer(const std::string& text, OfferId id) = 0;

  // True while the clipboard still holds the offer `id` (no later offer of ours, no other program's copy).
  virtual bool holds(OfferId id) const = 0;

  // Empties the clipboard if it still holds the offer `id`; otherwise leaves it alone.
  virtual void withdraw(OfferId id) = 0;
};

// The CLIPBOARD selection of the default GDK display (never PRIMARY). Call on the main thread.
std::shared_ptr<SecretClipboard> open_gtk_secret_clipboard();

// The clipboard target that carries the secret marker, and its value.
inline constexpr const char* password_manager_hint_target = "x-kde-passwordManagerHint";
inline constexpr const char* password_manager_hint_value = "secret";

}  // namespace corvanith::platform
