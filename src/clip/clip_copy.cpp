#include "clip/clip_copy.hpp"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace corvanith::clip {

namespace {

// One pending clear, owned by its GLib source.
struct PendingClear {
  std::shared_ptr<ClipShared> shared;
  std::uint64_t generation;
  platform::SecretClipboard::OfferId offer;
  guint source = 0;
};

gboolean clear_now(gpointer data) {
  auto* pending = static_cast<PendingClear*>(data);
  ClipShared& shared = *pending->shared;
  // The generation is compared when the clear runs, so a later copy (even of the same text)
  // is cleared only by its own timer.
  if (shared.generation.load() == pending->generation) {
    std::lock_guard clipboard(shared.clipboard_lock);
    shared.clipboard->withdraw(pending->offer);
  }
  return G_SOURCE_REMOVE;
}

void drop_pending(gpointer data) {
  auto* pending = static_cast<PendingClear*>(data);
  pending->shared->pending.erase(pending->source);
  delete pending;
}

}  // namespace

ClipState::ClipState() : ClipState(&platform::open_gtk_secret_clipboard) {}

ClipState::ClipState(ClipboardOpener opener) : open_clipboard(std::move(opener)) {}

ClipState::~ClipState() {
  if (!shared) return;
  const auto pending = shared->pending;
  for (const auto& entry : pending) g_source_remove(entry.first);
}

std::uint64_t clear_delay_ms(std::uint64_t clear_after_ms) {
  return std::clamp(clear_after_ms, min_clear_delay_ms, max_clear_delay_ms);
}

Result<void> clip_copy(ClipState& state, const std::string& value, std::uint64_t clear_after_ms) {
  std::lock_guard copy(state.lock);
  if (!state.shared) {
    state.shared = std::make_shared<ClipShared>();
    state.shared->clipboard = state.open_clipboard();
  }
  ClipShared& shared = *state.shared;
  const std::uint64_t delay = clear_delay_ms(clear_after_ms);
  const auto offer = ++shared.next_offer;

  {
    std::lock_guard clipboard(shared.clipboard_lock);
    if (auto placed = shared.clipboard->offer(value, offer); !placed) {
      // Whatever part of this copy reached the clipboard is taken back before the error is
      // answered, so a secret never stays there without its clear. An earlier copy's clear
      // still runs on its own timer.
      shared.clipboard->withdraw(offer);
      return placed;
    }
  }

  const std::uint64_t generation = ++shared.generation;
  auto* pending = new PendingClear{state.shared, generation, offer};
  const guint source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay), clear_now, pending, drop_pending);
  pending->source = source;
  shared.pending.emplace(source, ClipShared::Pending{generation, offer});
  return {};
}

void clip_clear_on_quit(ClipState& state) {
  std::lock_guard copy(state.lock);
  if (!state.shared) return;
  ClipShared& shared = *state.shared;
  const std::uint64_t latest = shared.generation.load();
  std::optional<std::uint64_t> latest_offer;
  const auto pending = shared.pending;
  for (const auto& [source, clear] : pending) {
    if (clear.generation == latest) latest_offer = clear.offer;
    g_source_remove(source);
  }
  if (latest_offer) {
    std::lock_guard clipboard(shared.clipboard_lock);
    shared.clipboard->withdraw(*latest_offer);
  }
}

}  // namespace corvanith::clip
