#pragma once
// Lesson videos on the desktop: ffplay (Debian's ffmpeg) as a child process, started without a shell with the
// address as one argument. It plays over https alone (its protocols limited to https, tls and tcp) with the
// server's certificate checked against the system's authorities and the CA file given, and ends by itself at the
// end of the video. Play and Stop on the main thread; the end is reported from a thread of the player's own.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/cancellation.h"
#include "platform/core/child_process.h"

namespace platform::host {

struct VideoPlayerOptions {
  std::string program = "ffplay";
  std::string ca_file{};                       // PEM authorities trusted on top of the system's; empty: none
  std::vector<std::string> extra_arguments{};  // before the address (tests: "-nodisp")
  std::vector<std::string> environment{};      // "NAME=value" for the player (tests: "SDL_AUDIODRIVER=dummy")
};

class VideoPlayer {
 public:
  // Called on the player's thread when a video ends by itself (its last frame played, or the player failed,
  // which is logged as an error), with the token that Stop or the next Play cancels.
  using EndedCallback = std::function<void(CancellationToken)>;

  VideoPlayer(VideoPlayerOptions options, EndedCallback ended);
  // Stops the video playing.
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  // Stops the video playing, then plays url. Throws HostError when url is not an https address or the player
  // cannot start (no ffplay installed).
  void Play(const std::string& url);
  // Ends the video playing, if any; its end is not reported.
  void Stop();
  bool Playing() const;

  // The player's command line for url (what Play runs).
  static std::vector<std::string> CommandLine(const VideoPlayerOptions& options, const std::string& url);

 private:
  struct Playback {
    std::unique_ptr<ChildProcess> process;
    CancellationSource stopped;
    std::thread watcher;
  };
  void Watch(Playback& playback);

  VideoPlayerOptions options_;
  EndedCallback ended_;
  std::unique_ptr<Playback> playing_;
};

}  // namespace platform::host
