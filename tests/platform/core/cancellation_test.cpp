/*
 * Checks that a cancel runs each registered callback once, that a released registration is
 * dropped, and that a token without a source can't be cancelled.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/cancellation.h"

namespace platform {
namespace {

TEST(Cancellation, CallbacksRunOnceOnCancelAndAtOnceWhenAlreadyCancelled) {
  CancellationSource source;
  CancellationToken token = source.Token();
  int first = 0, released = 0, late = 0;
  // The result has to be kept: letting a registration go releases its callback, as the block below
  // does with b.
  auto a = token.Register([&] { ++first; });
  {
    auto b = token.Register([&] { ++released; });
  }  // released before the cancel: never runs
  EXPECT_FALSE(token.IsCancellationRequested());
  EXPECT_NO_THROW(token.ThrowIfCancellationRequested());
  source.Cancel();
  source.Cancel();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(token.IsCancellationRequested());
  EXPECT_THROW(token.ThrowIfCancellationRequested(), OperationCancelled);
  auto c = token.Register([&] { ++late; });
  EXPECT_EQ(late, 1);
}

TEST(Cancellation, DefaultTokenNeverCancelsAndCancelFromAnotherThreadIsSeen) {
  CancellationToken none;
  EXPECT_FALSE(none.CanBeCancelled());
  EXPECT_FALSE(none.IsCancellationRequested());

  CancellationSource source;
  std::atomic<int> calls{0};
  auto registration = source.Token().Register([&] { ++calls; });
  // The join lets the cancel finish before calls is read; calls is atomic because the callback can
  // run on the cancelling thread.
  std::thread other([&] { source.Cancel(); });
  other.join();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(IsCancellation(std::make_exception_ptr(OperationCancelled())));
  EXPECT_FALSE(IsCancellation(std::make_exception_ptr(std::runtime_error("x"))));
}

}  // namespace
}  // namespace platform
