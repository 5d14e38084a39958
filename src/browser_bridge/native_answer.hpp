#pragma once
// Body of the command "native_answer": hands the main window's answer to the connection that
// waits for request `id`. An id nobody waits for (never issued, already answered, given up) is
// dropped without a word; the command answers null either way. Runs on the main thread and never
// blocks: one removal and one non-blocking send under Waiting's mutex.
#include <cstdint>

#include "base/json_text.hpp"
#include "browser_bridge/waiting.hpp"

namespace corvanith::native {

void native_answer(Waiting& waiting, std::uint64_t id, Json answer);

}  // namespace corvanith::native
