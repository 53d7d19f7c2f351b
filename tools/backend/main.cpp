// The local backend server. Prints "listening <port>" on standard output once it accepts connections.

#include <signal.h>

#include <cstdio>
#include <exception>
#include <chrono>
#include <thread>

#include "server.h"

int main(int argc, char** argv) {
  backend::Options options;
  try {
    options = backend::ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "qev_backend: %s\nusage: qev_backend --cert FILE --key FILE --data FOLDER --assets FOLDER "
                 "[--host 127.0.0.1] [--port 4430] [--config FILE] [--sms-code CODE] [--notice TEXT] "
                 "[--session-seconds N] [--fault PATH:key=value,...]...\n",
                 e.what());
    return 2;
  }
  // Termination requests are taken by one thread, which stops the server; the others never see them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  try {
    backend::Server server(options);
    const int port = server.Bind();
    std::thread serving([&] { server.Run(); });
    // Announced once connections are served, so that a stop right after the announcement is never lost.
    for (int i = 0; i < 5000 && !server.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server.Running()) {
      serving.join();  // listening ended by itself
      throw std::runtime_error("the server did not start");
    }
    std::printf("listening %d\n", port);
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop_signals, &received);
    server.Stop();
    serving.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qev_backend: %s\n", e.what());
    return 1;
  }
  return 0;
}
