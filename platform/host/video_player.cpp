/*
 * Runs at most one player process at a time, paired with a watcher thread that waits for it to
 * exit. Play starts the process first and the watcher second; Watch logs a failure and reports the
 * end. Stop cancels the playback's token before it kills the process, which is how the watcher
 * tells a forced end from a natural one and stays silent.
 */
#include "platform/host/video_player.h"

#include "platform/core/log.h"
#include "platform/host/host_bridge.h"

namespace platform::host {
namespace {
constexpr size_t kLoggedOutputLines = 5;
}

VideoPlayer::VideoPlayer(VideoPlayerOptions options, EndedCallback ended)
    : options_(std::move(options)), ended_(std::move(ended)) {}

VideoPlayer::~VideoPlayer() { Stop(); }

std::vector<std::string> VideoPlayer::CommandLine(const VideoPlayerOptions& options, const std::string& url) {
  std::vector<std::string> line = {options.program, "-hide_banner",        "-nostats",      "-loglevel",   "error",
                                   "-autoexit",     "-protocol_whitelist", "https,tls,tcp", "-tls_verify", "1"};
  if (!options.ca_file.empty()) line.insert(line.end(), {"-ca_file", options.ca_file});
  line.insert(line.end(), options.extra_arguments.begin(), options.extra_arguments.end());
  line.push_back(url);
  return line;
}

void VideoPlayer::Play(const std::string& url) {
  if (!IsHttpsUrl(url)) throw HostError("PlayVideo: not an https address: " + url);
  Stop();
  auto playback = std::make_unique<Playback>();
  try {
    playback->process = std::make_unique<ChildProcess>(
        ChildOptions{.arguments = CommandLine(options_, url), .environment = options_.environment});
  } catch (const ChildProcessError& e) {
    throw HostError(std::string("PlayVideo: no video player: ") + e.what());
  }
  Log::Info("video: playing " + url);
  // The watcher refers to the heap object, so moving the unique_ptr into playing_ leaves its
  // reference valid.
  Playback& p = *playback;
  p.watcher = std::thread([this, &p] { Watch(p); });
  playing_ = std::move(playback);
}

void VideoPlayer::Watch(Playback& playback) {
  const ExitStatus status = playback.process->Wait();
  if (playback.stopped.IsCancellationRequested()) return;
  // ffplay ends with code 0 also when it could not play at all; it prints only errors, so any output is one.
  std::vector<std::string> lines = playback.process->OutputLines();
  std::erase_if(lines, [](const std::string& l) { return l.find_first_not_of(" \t\r") == std::string::npos; });
  if (!status.Succeeded() || !lines.empty()) {
    std::string said;
    // Keeps the tail: of 8 lines, those at 3 to 7. The comparison stops the unsigned subtraction
    // from wrapping when there are fewer than five.
    for (size_t i = lines.size() > kLoggedOutputLines ? lines.size() - kLoggedOutputLines : 0; i < lines.size(); ++i)
      said += "\n  " + lines[i];
    Log::Error("video: " + playback.process->Program() + " " + status.Describe() + said);
  }
  // Runs on the thread that Stop joins, so the callback must not call Stop or Play directly.
  ended_(playback.stopped.Token());
}

void VideoPlayer::Stop() {
  if (!playing_) return;
  playing_->stopped.Cancel();
  playing_->process->Kill();
  // Watch uses the Playback until it returns, so the join has to come before the reset.
  playing_->watcher.join();
  playing_.reset();
}

// A video that ended by itself stays in playing_ until the next Stop or Play, so the process has
// to be asked too.
bool VideoPlayer::Playing() const { return playing_ && !playing_->process->TryWait(); }

}  // namespace platform::host
