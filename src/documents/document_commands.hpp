#pragma once
// The document commands in one place, for the command dispatcher. plumewick_available answers
// in the calling thread; the others check their request there and then answer from the blocking
// pool (which does their disk work) through the sink they are given, exactly once.
#include <utility>

#include "base/main_thread.hpp"
#include "documents/discard_document.hpp"
#include "documents/find_office.hpp"
#include "documents/open_document.hpp"
#include "documents/read_document.hpp"
#include "documents/save_download.hpp"
#include "documents/stat_document.hpp"

namespace corvanith::documents {

// The app's blocking pool as a runner for the pool-based commands.
inline BlockingRunner app_blocking_runner() {
  return [](std::function<void()> job) { run_blocking(std::move(job)); };
}

}  // namespace corvanith::documents
