/*
 * Runs two processes against each other: the test hosts the relay through the fake library, and
 * the peer program joins it as a board. Child starts the peer and collects its output, while
 * RelayPanel drives the frames on the host side. The host's port must be known before the peer
 * starts, and both clients must be connected before the host sends.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "interaction/event_bus/init_params.h"
#include "tests/interaction/event_bus/relay_panel.h"
#include "tests/interaction/kit_fixture.h"

extern char** environ;

namespace kit_test {
namespace {

using CorvixEngine::CorGlobal;
using CorvixEngine::InitParams;

// A child process whose standard output the test reads.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The pointers refer into args, which lives until posix_spawn has returned; the null ends the
    // list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read in Wait would never see the end of the
    // output and would block forever.
    close(out[1]);
    out_ = out[0];
  }
  // Waits for the exit; the exit status, the output in `output`.
  int Wait(std::string& output) {
    char buffer[4096];
    // The pipe is emptied before waitpid, because a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(out_);
    int status = 0;
    waitpid(pid_, &status, 0);
    // A child killed by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

class RelayTest : public ::testing::Test, public KitFixture {
 protected:
  RelayTest() : KitFixture(Native::Fake) {
    setenv("QEV_DEVICE_NAME", "host-tv", 1);
    fake.useNetwork(1);
  }
  ~RelayTest() override { unsetenv("QEV_DEVICE_NAME"); }
};

TEST_F(RelayTest, ATextFromOneProcessArrivesInTheOthersPanelNamingTheReceiver) {
  // The host listens on a free port; its own client finds it.
  CorGlobal::setInstance(std::make_shared<InitParams>(InitParams{0, "", 0}));
  RelayPanel panel(h);
  ASSERT_TRUE(panel.RunUntil([&] { return fake.clientConnected() == 1; }));
  const int port = fake.serverPort();
  ASSERT_GT(port, 0);

  // After the path come the port, the name, the text to send and the two lines that must show
  // before the peer exits with 0.
  Child board({QEV_RELAY_PEER_PATH, std::to_string(port), "board-1", "hello from the board",
               "board-1:hello from the board", "board-1:hello from the host"});
  ASSERT_TRUE(panel.RunUntil([&] { return fake.serverClients() == 2; }));
  panel.Send("hello from the host");
  EXPECT_TRUE(panel.RunUntil([&] {
    return panel.Shows("host-tv:hello from the board") && panel.Shows("host-tv:hello from the host");
  })) << panel.ttt->GetText();

  std::string board_shows;
  EXPECT_EQ(board.Wait(board_shows), 0) << board_shows;
  EXPECT_NE(board_shows.find("board-1:hello from the board"), std::string::npos) << board_shows;
  EXPECT_NE(board_shows.find("board-1:hello from the host"), std::string::npos) << board_shows;
  EXPECT_EQ(fake.protocolErrors(), 0);
}

}  // namespace
}  // namespace kit_test
