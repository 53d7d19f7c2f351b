/*
 * Checks the order in which a signal calls its slots, and what happens when slots come and go.
 */
#include "platform/core/signal.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Signal, CallsInConnectionOrderAndScopedConnectionsRelease) {
  Signal<void(int)> signal;
  std::vector<int> calls;
  auto a = signal.Connect([&](int v) { calls.push_back(v); });
  {
    ScopedConnection b = signal.Connect([&](int v) { calls.push_back(v * 10); });
    signal.Emit(1);
  }
  signal.Emit(2);
  EXPECT_EQ(calls, (std::vector<int>{1, 10, 2}));
  EXPECT_EQ(signal.Count(), 1u);
}

TEST(Signal, ConnectAndDisconnectDuringEmitAreSafe) {
  Signal<void()> signal;
  std::vector<std::string> calls;
  Connection second;
  // The result of Connect is dropped, yet the slot stays connected, unlike with the
  // ScopedConnection above.
  signal.Connect([&] {
    calls.push_back("first");
    second.Disconnect();                                // not reached in this emit
    signal.Connect([&] { calls.push_back("added"); });  // runs from the next emit on
  });
  second = signal.Connect([&] { calls.push_back("second"); });
  signal.Emit();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  calls.clear();
  // The first slot runs again and connects one more slot, which has to wait in its turn, so
  // "added" comes once and not twice.
  signal.Emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

}  // namespace
}  // namespace platform
