#pragma once
// The bridge uses the platform layer's descriptor owner.
#include "platform/unique_fd.hpp"

namespace corvanith::native {
using platform::UniqueFd;
}  // namespace corvanith::native
