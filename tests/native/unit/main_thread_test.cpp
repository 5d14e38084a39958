#include <gtest/gtest.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/main_thread.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the default main context on this (the main) thread until `done` or a time limit.
void iterate_until(const std::atomic<bool>& done) {
  const auto limit = std::chrono::steady_clock::now() + 5s;
  while (!done && std::chrono::steady_clock::now() < limit) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
}

TEST(MainThreadHop, BlockingWorkLeavesAndTheResultComesBackToTheMainThread) {
  const auto main_id = std::this_thread::get_id();
  std::atomic<bool> done{false};
  std::thread::id worker_id, reply_id;
  corvanith::run_blocking([&] {
    worker_id = std::this_thread::get_id();
    // No main loop runs at this moment: the hop must still wait for the main thread.
    corvanith::run_on_main_thread([&] {
      reply_id = std::this_thread::get_id();
      done = true;
    });
  });
  iterate_until(done);
  ASSERT_TRUE(done);
  EXPECT_NE(worker_id, main_id);
  EXPECT_EQ(reply_id, main_id);
}

TEST(MainThreadHop, TaskPostedFromTheMainThreadRunsLaterNotInline) {
  std::atomic<bool> done{false};
  corvanith::run_on_main_thread([&] { done = true; });
  EXPECT_FALSE(done);
  iterate_until(done);
  EXPECT_TRUE(done);
}

TEST(MainThreadHop, TasksRunInTheOrderPosted) {
  std::vector<int> order;
  std::atomic<bool> done{false};
  for (int i = 0; i < 5; ++i) corvanith::run_on_main_thread([&order, i] { order.push_back(i); });
  corvanith::run_on_main_thread([&] { done = true; });
  iterate_until(done);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BlockingPool, SlowTasksDoNotHoldBackOthers) {
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> quick;
  corvanith::run_blocking([released] { released.wait(); });
  corvanith::run_blocking([&quick] { quick.set_value(); });
  EXPECT_EQ(quick.get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
}

// An office program may stay open for hours, each holding one blocking thread while the copy is
// edited; work posted after many of them (a read, a discard, a keystore call) must still run.
TEST(BlockingPool, ManyLongWaitsDoNotStarveLaterWork) {
  std::promise<void> release;
  auto released = release.get_future().share();
  for (int i = 0; i < 24; ++i) corvanith::run_blocking([released] { released.wait(); });
  auto quick = std::make_shared<std::promise<void>>();
  corvanith::run_blocking([quick] { quick->set_value(); });
  EXPECT_EQ(quick->get_future().wait_for(5s), std::future_status::ready);
  release.set_value();
}

}  // namespace
