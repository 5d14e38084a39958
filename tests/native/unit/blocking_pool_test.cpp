/*
 * Tasks are parked in a Gate so that a test decides how many pool threads are busy at once, then
 * watches thread_count and completion counters. Threads start and end in their own time, so
 * completion is polled for with a limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/blocking_pool.hpp"

namespace {

using namespace std::chrono_literals;
using corvanith::BlockingPool;

// A gate that holds tasks until it is opened.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
  bool open = false;

  // Arrival is counted before blocking, and open stays true once set, so a task that reaches the
  // gate after release() passes straight through.
  void wait_inside() {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  bool wait_for_arrivals(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return arrived >= count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(BlockingPool, LongWaitsDoNotStarveOtherTasks) {
  // Thirty tasks that each wait (as an open editor does) all run at once.
  Gate gate;
  BlockingPool pool(512, 1s);
  for (int i = 0; i < 30; ++i) pool.post([&] { gate.wait_inside(); });
  EXPECT_TRUE(gate.wait_for_arrivals(30));
  std::atomic<bool> quick_task_ran{false};
  pool.post([&] { quick_task_ran = true; });
  for (int i = 0; i < 200 && !quick_task_ran; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(quick_task_ran);
  gate.release();
}

TEST(BlockingPool, ReusesIdleThreadsAndLetsThemGo) {
  BlockingPool pool(512, 100ms);
  std::atomic<int> done{0};
  for (int i = 0; i < 5; ++i) {
    pool.post([&] { ++done; });
    // Waiting for each task before posting the next leaves at most one at work, so a second thread
    // would mean the idle one was not reused.
    for (int k = 0; k < 200 && done <= i; ++k) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(done, 5);
  EXPECT_EQ(pool.thread_count(), 1u);  // one task at a time needed one thread
  for (int k = 0; k < 100 && pool.thread_count() > 0; ++k) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(pool.thread_count(), 0u);
}

TEST(BlockingPool, CapQueuesTheRest) {
  Gate gate;
  BlockingPool pool(2, 1s);
  std::atomic<int> done{0};
  for (int i = 0; i < 4; ++i) pool.post([&] { gate.wait_inside(); ++done; });
  EXPECT_TRUE(gate.wait_for_arrivals(2));
  // Gives a third task time to slip in: with a cap of 2, four posts must leave two running and two
  // queued.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pool.thread_count(), 2u);
  {
    std::lock_guard lock(gate.mutex);
    EXPECT_EQ(gate.arrived, 2);
  }
  gate.release();
  for (int k = 0; k < 200 && done < 4; ++k) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(done, 4);
}

}  // namespace
