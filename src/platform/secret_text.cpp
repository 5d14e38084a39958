#include <sodium.h>

#include "platform/secret_service.hpp"

namespace corvanith::platform {

void wipe_text(std::string& text) noexcept {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
  text.clear();
}

namespace {

// Moves `source` into `target` and wipes what the move left behind: a short text is copied out
// of the source's own small buffer, which still holds its bytes afterwards.
void move_wiping(std::string& target, std::string& source) noexcept {
  const std::size_t length = source.size();
  target = std::move(source);
  // Within the capacity the buffer is overwritten in place; nothing is allocated.
  if (length <= source.capacity()) source.assign(length, '\0');
  wipe_text(source);
}

}  // namespace

SecretText::SecretText(SecretText&& other) noexcept { move_wiping(text_, other.text_); }

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) {
    wipe();
    text_ = other.text_;
  }
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    move_wiping(text_, other.text_);
  }
  return *this;
}

SecretText::~SecretText() { wipe(); }

void SecretText::wipe() noexcept { wipe_text(text_); }

}  // namespace corvanith::platform
