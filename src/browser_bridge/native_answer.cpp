/*
 * Moves the answer into Waiting and discards what deliver returns, so callers get no sign of a
 * missing waiter.
 */
#include "browser_bridge/native_answer.hpp"

namespace corvanith::native {

void native_answer(Waiting& waiting, std::uint64_t id, Json answer) { (void)waiting.deliver(id, std::move(answer)); }

}  // namespace corvanith::native
