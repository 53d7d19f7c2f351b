/*
 * Starts real programs and checks a child's whole life: the arguments and environment it gets,
 * which of its output is kept, how its end is reported, and how it is waited for or killed. The
 * children are common POSIX tools such as sh, printf and sleep, so these must be installed. A
 * status pairs a code with a signal: {7, 0} is a normal exit, {-1, SIGTERM} an end by signal.
 * Where a child sleeps 30 seconds, the limits are much shorter, so an early end is the test's
 * doing.
 */
#include "platform/core/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcess, EveryArgumentReachesTheProgramAsItStands) {
  // Texts a shell would split, expand or act on.
  const std::vector<std::string> arguments = {"two words", "'quoted'", "\"double\"", "$HOME",  "*", "; rm -rf /",
                                              "`id`",      "$(id)",    "a\\b",       "--flag", "",  "中文"};
  // printf gets the four characters %s\n and repeats that format for each remaining argument, so
  // each comes back on a line of its own. The empty argument gives an empty line, which
  // OutputLines must keep.
  std::vector<std::string> argv = {"printf", "%s\\n"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildProcess child({.arguments = argv});
  EXPECT_TRUE(child.Wait().Succeeded());
  EXPECT_EQ(child.OutputLines(), arguments);
}

TEST(ChildProcess, ExitStatusesAndHowTheyRead) {
  struct Case {
    std::vector<std::string> arguments;
    ExitStatus status;
    std::string described;
  };
  const std::vector<Case> cases = {
      {{"true"}, {0, 0}, "exit code 0"},
      {{"false"}, {1, 0}, "exit code 1"},
      {{"sh", "-c", "exit 7"}, {7, 0}, "exit code 7"},
      {{"sh", "-c", "kill -TERM $$"}, {-1, SIGTERM}, "ended by signal 15 (Terminated)"},
  };
  for (const Case& c : cases) {
    ChildProcess child({.arguments = c.arguments});
    const ExitStatus status = child.Wait();
    EXPECT_EQ(status, c.status) << c.arguments.back();
    EXPECT_EQ(status.Describe(), c.described);
    // A child ended by a signal has code -1, so it must not count as a success either.
    EXPECT_EQ(status.Succeeded(), c.status.code == 0);
    EXPECT_EQ(child.TryWait(), c.status) << "the status stays";
  }
}

TEST(ChildProcess, RefusesWhatCannotStart) {
  // A program that can't be found is an error of the constructor, not an exit code to be read
  // later, and the message has to name the program.
  try {
    ChildProcess child({.arguments = {"qev-no-such-program"}});
    FAIL() << "started a program that does not exist";
  } catch (const ChildProcessError& e) {
    EXPECT_NE(std::string(e.what()).find("qev-no-such-program"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ChildProcess({.arguments = {"/nonexistent/dir/tool"}}), ChildProcessError);
  EXPECT_THROW(ChildProcess({.arguments = {}}), std::invalid_argument);
  // The length 3 keeps the zero byte in the string. A C argument ends at its first zero byte, so
  // the program would see only "a".
  EXPECT_THROW(ChildProcess({.arguments = {"printf", std::string("a\0b", 3)}}), std::invalid_argument);
  EXPECT_THROW(ChildProcess({.arguments = {"true"}, .environment = {"NOEQUALS"}}), std::invalid_argument);
}

TEST(ChildProcess, EnvironmentEntriesAreSetOnTopOfTheParents) {
  ::setenv("QEV_CHILD_TEST_OLD", "parent", 1);
  // ${PATH:+path} gives "path" only when PATH is set and not empty, so the third part shows that
  // the parent's other variables are still inherited.
  ChildProcess child({.arguments = {"sh", "-c", "echo \"$QEV_CHILD_TEST_OLD|$QEV_CHILD_TEST_NEW|${PATH:+path}\""},
                      .environment = {"QEV_CHILD_TEST_OLD=replaced", "QEV_CHILD_TEST_NEW=added"}});
  child.Wait();
  ::unsetenv("QEV_CHILD_TEST_OLD");
  EXPECT_EQ(child.Output(), "replaced|added|path\n");
}

TEST(ChildProcess, OutputIsCapturedDiscardedOrMergedAndInputIsEmpty) {
  const std::vector<std::string> both = {"sh", "-c", "echo out; echo err >&2"};
  struct Case {
    ChildOutput output, errors;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{{ChildOutput::Capture, ChildOutput::Capture, "out\nerr\n"},
                                         {ChildOutput::Capture, ChildOutput::Discard, "out\n"},
                                         {ChildOutput::Discard, ChildOutput::Capture, "err\n"},
                                         {ChildOutput::Discard, ChildOutput::Discard, ""}}) {
    ChildProcess child({.arguments = both, .output = c.output, .errors = c.errors});
    child.Wait();
    EXPECT_EQ(child.Output(), c.expected);
  }
  ChildProcess cat({.arguments = {"cat"}});
  ASSERT_TRUE(cat.WaitFor(5s).has_value()) << "standard input is empty, not the parent's";
  EXPECT_EQ(cat.Output(), "");
}

TEST(ChildProcess, WaitsWithATimeOutAndEndsOnRequest) {
  ChildProcess sleeper({.arguments = {"sleep", "30"}});
  // Running out of time gives nullopt and leaves the child alone, as the TryWait after it shows.
  EXPECT_EQ(sleeper.WaitFor(30ms), std::nullopt);
  EXPECT_EQ(sleeper.TryWait(), std::nullopt);
  EXPECT_EQ(sleeper.Terminate(5s), (ExitStatus{-1, SIGTERM}));

  ChildProcess stubborn({.arguments = {"sh", "-c", "trap '' TERM; echo ready; sleep 30"}});
  // "ready" is printed after the trap is set. Without this wait, SIGTERM could arrive while the
  // shell would still die of it, and the status would be SIGTERM instead of SIGKILL.
  ASSERT_TRUE(stubborn.WaitForLine([](std::string_view l) { return l == "ready"; }, 5s));
  EXPECT_EQ(stubborn.Terminate(50ms), (ExitStatus{-1, SIGKILL})) << "killed once the grace is over";
  stubborn.Kill();  // after the end: nothing happens
}

TEST(ChildProcess, AKillFromAnotherThreadEndsABlockedWait) {
  ChildProcess sleeper({.arguments = {"sleep", "30"}});
  std::thread killer([&] {
    std::this_thread::sleep_for(20ms);
    sleeper.Kill();
  });
  EXPECT_EQ(sleeper.Wait(), (ExitStatus{-1, SIGKILL}));
  killer.join();
}

TEST(ChildProcess, FindsALineWhileTheChildRunsAndEndsWithoutOne) {
  ChildProcess server({.arguments = {"sh", "-c", "echo starting; echo 'listening 4242'; sleep 30"}});
  const auto line = server.WaitForLine([](std::string_view l) { return l.starts_with("listening "); }, 5s);
  EXPECT_EQ(line, "listening 4242");
  EXPECT_EQ(server.TryWait(), std::nullopt) << "still running";
  EXPECT_EQ(server.OutputLines(), (std::vector<std::string>{"starting", "listening 4242"}));

  ChildProcess quiet({.arguments = {"sh", "-c", "echo nothing; printf partial"}});
  // No line matches, so the search gives up when the output ends. The same output can then be
  // searched again from its start for "partial", which has no newline after it.
  EXPECT_EQ(quiet.WaitForLine([](std::string_view l) { return l == "never"; }, 5s), std::nullopt);
  EXPECT_EQ(quiet.WaitForLine([](std::string_view l) { return l == "partial"; }, 5s), "partial")
      << "the last line counts once the output ended";
}

TEST(ChildProcess, AProcessLeftBehindDoesNotHoldTheWait) {
  // The background sleep keeps the output pipe open after its parent ended.
  ChildProcess child({.arguments = {"sh", "-c", "sleep 3 & echo done"}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(child.Wait().Succeeded());
  EXPECT_EQ(child.Output(), "done\n");
  // The limit lies below the 3 seconds of the background sleep, so a Wait that held on until the
  // pipe closed would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ChildProcess, DestroyingTheOwnerEndsTheChild) {
  pid_t pid = -1;
  {
    ChildProcess sleeper({.arguments = {"sleep", "30"}});
    pid = sleeper.Pid();
    // Signal 0 sends nothing and only asks whether the pid exists. A dead child that nobody has
    // waited for still exists, so the check after the block also needs it to be reaped.
    ASSERT_EQ(::kill(pid, 0), 0);
  }
  EXPECT_NE(::kill(pid, 0), 0) << "killed and reaped";
}

TEST(ChildProcess, DetachedChildRunsOnItsOwn) {
  const auto marker = std::filesystem::temp_directory_path() / ("qev_detached_" + std::to_string(::getpid()));
  std::filesystem::remove(marker);
  SpawnDetached({.arguments = {"touch", marker.string()}});
  // There is no object to wait on, so the test polls for the file, 500 times 10 ms or about 5
  // seconds at most.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
  EXPECT_THROW(SpawnDetached({.arguments = {"qev-no-such-program"}}), ChildProcessError);
}

}  // namespace
}  // namespace platform
