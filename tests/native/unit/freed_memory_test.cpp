#include "platform/freed_memory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace {

long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Heap blocks freed below one still in use cannot leave by shrinking the heap's top: only an
// explicit hand-back returns their pages, which is what a lock's large release leaves behind.
TEST(FreedMemoryTest, PagesFreedInsideTheHeapLeaveTheProcess) {
  constexpr std::size_t block = 16 * 1024;  // well below the size the C library maps on its own
  constexpr std::size_t count = 4096;       // 64 MiB
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    blocks.push_back(std::make_unique<char[]>(block));
    std::memset(blocks.back().get(), 0x5a, block);
  }
  auto keeps_top = std::make_unique<char[]>(block);
  std::memset(keeps_top.get(), 0x5a, block);
  blocks.clear();
  const long before = resident_bytes();

  corvanith::platform::return_freed_memory();

  const long after = resident_bytes();
  EXPECT_GT(before - after, 32L * 1024 * 1024) << "resident " << before << " -> " << after;
  // What is still in use is untouched.
  EXPECT_EQ(keeps_top[block - 1], 0x5a);
}

}  // namespace
