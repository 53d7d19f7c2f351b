// The first whole run of qev: the executable, headless, played by its key script against the local backend on a
// free port, with fresh data and cache folders; then a second run with the bundles cached. The screenshots stay
// in the build tree (tests/app/first_run/) to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/content.h"
#include "tests/app/support/qev_process.h"
#include "tools/backend/launcher.h"

namespace {

namespace fs = std::filesystem;
using qev_test::QevRun;

// Runs qev with the environment's data and cache folders under `home`; its standard error is the log, kept as
// home/`log_name`.
QevRun RunQev(const fs::path& home, const std::string& log_name, const std::vector<std::string>& arguments) {
  return qev_test::RunQev(QEV_EXECUTABLE, home, arguments, log_name);
}

size_t Find(const std::vector<std::string>& lines, size_t from, std::initializer_list<const char*> fragments) {
  return qev_test::FindLine(lines, from, fragments);
}

size_t Requests(const nlohmann::json& requests, const std::string& method, const std::string& path) {
  size_t n = 0;
  for (const auto& r : requests) n += r["method"] == method && r["path"] == path;
  return n;
}

class FirstRun : public ::testing::Test {
 protected:
  FirstRun()
      : backend_({.asset_folder = platform::testing::TreeFromEnv("QEV_BINARY_DIR") / "bundles"}),
        home_(fs::path(QEV_FIRST_RUN_FOLDER)) {
    fs::remove_all(home_);
    fs::create_directories(home_ / "shots");
  }
  // No frame limit: a headless frame that draws nothing takes a fraction of a millisecond, so a count of frames
  // says nothing of the wall time a download needs. The run ends with the script's quit (or --exit-at); each
  // wait has its own time-out, and `timeout` bounds the whole.
  std::vector<std::string> Options(const std::string& keys) const {
    return {"--headless",
            "--keys",
            keys,
            "--shots",
            (home_ / "shots").string(),
            "--backend",
            "127.0.0.1:" + std::to_string(backend_.Port()),
            "--backend-ca",
            backend::Launcher::CaFile().string()};
  }
  std::vector<std::string> Options(const std::string& keys, const std::string& exit_at) const {
    std::vector<std::string> options = Options(keys);
    options.insert(options.end(), {"--exit-at", exit_at});
    return options;
  }

  backend::Launcher backend_;
  fs::path home_;
};

TEST_F(FirstRun, FromTheLogoThroughAUnitAndBackThenASecondRunWithTheBundlesCached) {
  // A slow start of the shared bundle (each wait shorter than the client's time-outs), so the loading view shows
  // its bar for a while.
  backend_.SetFaults(R"({"faults": [{"path": "/qev/v1/get_asset_info2", "delay_ms": 4500, "times": 1},
                                    {"path": "/files/QEV2/v1.0.3/common.ab", "stall_ms": 4500,
                                     "stall_after": 500000, "times": 1}]})");
  const std::string keys =
      "wait:Logo@10,252:shot:01-loading,"  // the loading view comes after the logo sound, ~4.1 s
      "wait:RootScene@60,60:shot:02-selection,90:RightArrow,110:RightArrow,130:RightArrow,150:RightArrow,"
      "170:RightArrow,190:RightArrow,220:Return,"
      "wait:PY07_Section1@60,30:shot:03-dialog,40:Return,70:Return,"
      "wait:PY07_Section2@30,20:Return,50:Escape,70:shot:04-partlist,90:RightArrow,110:Return,"
      "wait:PY07_Section3@30,20:Return,50:Escape,70:DownArrow,90:Return,"
      // Back presses well apart: four within one 3-second window would be the menu's forced quit.
      "wait:RootScene@30,40:shot:05-return,100:Escape,120:shot:06-quit,200:Escape,300:Escape,340:LeftArrow,"
      "380:Return";
  const QevRun first = RunQev(home_, "first-run.log", Options(keys));
  ASSERT_EQ(first.status, 0) << "qev failed; its log is " << (home_ / "first-run.log");

  // Each step, in order.
  struct Step {
    const char* what;
    std::initializer_list<const char*> fragments;
  };
  const Step steps[] = {
      {"the start-up downloads common.ab", {"DownloadAsset Done: \"QEV2/v1.0.3/common.ab\""}},
      {"the selection shows 21 cards", {"selection: 21 cards"}},
      {"a unit is confirmed", {"Trace: 'click_class'", "class_07", "\"type\":1"}},
      {"its bundle downloads", {"DownloadAsset Done: \"QEV2/v1.0.3/py07.ab\""}},
      {"the intro dialog", {"screenshot \"03-dialog\""}},
      {"the part's button", {"placeholder part: done"}},
      {"the next part", {"Trace: 'class_enter'", "class_07_02"}},
      {"the part list", {"screenshot \"04-partlist\""}},
      {"a part chosen there", {"Trace: 'class_enter'", "class_07_03"}},
      {"quit returns to the selection", {"selection: 21 cards"}},
      {"back opens the quit confirmation", {"NavigateTo: 确认退出程序, 1"}},
      {"back closes it", {"Trace: 'page_exit'", "\"exit_info\":\"no\""}},
      {"the child leaves", {"Trace: 'page_exit'", "\"exit_info\":\"yes\""}},
  };
  size_t at = 0;
  for (const Step& step : steps) {
    at = Find(first.lines, at, step.fragments);
    ASSERT_LT(at, first.lines.size()) << step.what << ": not in the log (in this order)";
  }
  // The loading view is caught before the selection comes (on a busy machine the download may be done by then).
  EXPECT_LT(Find(first.lines, 0, {"screenshot \"01-loading\""}), Find(first.lines, 0, {"selection: 21 cards"}));
  for (const std::string& line : first.lines) {
    // The framework's global object notes the quit itself at the error level.
    if (line != "[error] app quit") {
      EXPECT_EQ(line.rfind("[error]", 0), std::string::npos) << line;
    }
    EXPECT_EQ(line.find("no back"), std::string::npos) << line;
    EXPECT_EQ(line.find("Location invalid"), std::string::npos) << line;
  }
  for (const char* shot : {"01-loading", "02-selection", "03-dialog", "04-partlist", "05-return", "06-quit"}) {
    const fs::path file = home_ / "shots" / (std::string(shot) + ".png");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_GT(fs::file_size(file), 10000u) << file << " looks empty";
  }
  const auto requests = nlohmann::json::parse(backend_.Requests());
  EXPECT_GE(Requests(requests, "GET", "/files/QEV2/v1.0.3/common.ab"), 1u);
  EXPECT_EQ(Requests(requests, "GET", "/files/QEV2/v1.0.3/py07.ab"), 1u);
  // The quit's trace went up before the application closed.
  bool quit_uploaded = false;
  for (const auto& upload : nlohmann::json::parse(backend_.Uploads()))
    quit_uploaded = quit_uploaded || upload.dump().find(R"(exit_info\":\"yes)") != std::string::npos;
  EXPECT_TRUE(quit_uploaded) << backend_.Uploads();

  // The second run finds both bundles on the device: it asks for the shared one's information and downloads
  // nothing.
  const size_t before = requests.size();
  const QevRun second =
      RunQev(home_, "second-run.log",
             Options("wait:RootScene@60,30:shot:07-second-run,40:RightArrow,60:RightArrow,80:RightArrow,"
                     "100:RightArrow,120:RightArrow,140:RightArrow,170:Return",
                     "PY07_Section1"));
  ASSERT_EQ(second.status, 0);
  const auto later = nlohmann::json::parse(backend_.Requests());
  size_t files = 0, infos = 0;
  for (size_t i = before; i < later.size(); ++i) {
    files += later[i]["path"].get<std::string>().starts_with("/files/");
    infos += later[i]["path"] == "/qev/v1/get_asset_info2";
  }
  EXPECT_EQ(files, 0u) << "nothing is downloaded again";
  EXPECT_GE(infos, 1u) << "the shared bundle's digest is still checked";
  EXPECT_LT(Find(second.lines, 0, {"selection: 21 cards"}), second.lines.size());
  EXPECT_LT(Find(second.lines, 0, {"\"PY07_Section1\" is active; stopping"}), second.lines.size());
}

}  // namespace
