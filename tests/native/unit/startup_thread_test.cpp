/*
 * Runs a lambda through run_on_startup_thread and checks, from inside it, which thread it is on
 * and how much stack that thread has.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include "app/startup_thread.hpp"

namespace {

TEST(StartupThread, RunsTheWorkOnAThreadWithAnEightMebibyteStackAndWaits) {
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The lambda writes these locals by reference and they are read right after, so the call must
  // return only once the work has ended.
  auto ran = corvanith::run_on_startup_thread([&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
  });
  ASSERT_TRUE(ran.ok());
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, corvanith::startup_stack_size);
}

}  // namespace
