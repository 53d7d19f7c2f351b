/*
 * Runs HttpClient over TLS against a local backend and checks replies, progress reports,
 * time-outs, cancellation and the kind of each failure. The suite shares one backend and one large
 * patterned file. A test usually sets a fault first, then sends, then reads the body; the faults
 * are cleared after each test because the backend outlives it. Failure() turns a thrown NetError
 * into a value, so a test can check its kind and NoReply(), which separates failures before the
 * response head from those in the body.
 */
#include "platform/net/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/dispatcher.h"
#include "tools/backend/launcher.h"

namespace platform::net {
namespace {

// Just over three mebibytes, 3158073 bytes, so a reader limited to one mebibyte at a time needs at
// least four chunks.
constexpr int64_t kFileBytes = 3 * (1 << 20) + 12345;

// i * 31 alone repeats every 256 bytes, so a chunk lost or delivered twice could go unnoticed. The
// i / 977 term shifts the pattern: byte 0 is 0, while byte 1048576, one mebibyte later, is 1073 &
// 0xFF = 49.
std::string Pattern(int64_t size) {
  std::string data(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<char>((i * 31 + i / 977) & 0xFF);
  return data;
}

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    backend_ = new backend::Launcher();
    file_ = Pattern(kFileBytes);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can request it.
    std::ofstream(backend_->AssetFolder() / "bundle.ab", std::ios::binary) << file_;
  }
  static void TearDownTestSuite() {
    delete backend_;
    backend_ = nullptr;
  }
  // A fault left in place would also hit the next test that asks for a matching path.
  void TearDown() override { backend_->ClearFaults(); }

  // Makes a new client for each use. Many tests call Send on the temporary and read the response
  // afterwards, so a response has to remain usable after its client is gone.
  static HttpClient Client(int response_ms = 5000, int idle_ms = 5000) {
    return HttpClient({.ca_file = backend::Launcher::CaFile().string(),
                       .response_timeout_ms = response_ms,
                       .idle_timeout_ms = idle_ms});
  }
  static std::string Url(const std::string& path) { return backend_->BaseUrl() + path; }
  // A body of nullopt means none was given, which differs from an empty string. The content type
  // stays unset even with a body; a test that wants one sets it on the returned request.
  static HttpRequest Post(const std::string& path, std::optional<std::string> body = std::nullopt) {
    return {.url = Url(path),
            .method = "POST",
            .content_type = std::nullopt,
            .body = std::move(body),
            .range_from = std::nullopt};
  }
  static HttpRequest GetFile(std::optional<int64_t> from = std::nullopt) {
    return {.url = Url("/files/bundle.ab"),
            .method = "GET",
            .content_type = std::nullopt,
            .body = std::nullopt,
            .range_from = from};
  }
  // Takes one fault object and puts it into the list form the backend reads.
  static void Fault(const std::string& fault_json) { backend_->SetFaults(R"({"faults":[)" + fault_json + "]}"); }
  // Taken from the end of the backend's log, so it must be called after the request of interest
  // and before another one is sent.
  static nlohmann::json LastRequest() { return nlohmann::json::parse(backend_->Requests()).back(); }

  // Only NetError is caught; another exception type passes through and fails the test. When f does
  // not throw, the failure is recorded and a stand-by error of kind Failed is returned, so the
  // caller's next checks can still run.
  template <typename F>
  static NetError Failure(F&& f) {
    try {
      f();
    } catch (const NetError& e) {
      return e;
    }
    ADD_FAILURE() << "no NetError";
    return NetError(NetErrorKind::Failed, "none", false);
  }

  static inline backend::Launcher* backend_ = nullptr;
  static inline std::string file_;
};

TEST_F(HttpClientTest, PostWithoutDataSendsAnEmptyBodyAndNoContentType) {
  const auto reply = Client().Fetch(Post("/qev/v1/get_wxpublic_code"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.content_type, "application/json; charset=utf-8");
  EXPECT_TRUE(nlohmann::json::parse(reply.body).contains("session"));
  const auto seen = LastRequest();
  // Null means that the header was absent, which an empty value would not show.
  EXPECT_TRUE(seen["content_type"].is_null());
  EXPECT_EQ(seen["body_bytes"], 0);
}

TEST_F(HttpClientTest, ContentTypeIsSentOnlyWhenGiven) {
  auto request = Post("/qev/v1/get_wxpublic_code", "{}");
  request.content_type = "application/json";
  EXPECT_EQ(Client().Fetch(request).status, 200);
  EXPECT_EQ(LastRequest()["content_type"], "application/json");
}

TEST_F(HttpClientTest, AnErrorStatusIsAnOrdinaryReplyWithItsBody) {
  // A 401 must not throw: Send reports the status, and the body with its explanation can still be
  // read.
  auto response = Client().Send(Post("/qev/v1/login", R"({"account_id":5,"token":"nope"})"));
  EXPECT_EQ(response->Status(), 401);
  EXPECT_EQ(response->ContentType(), "application/json; charset=utf-8");
  EXPECT_NE(response->ReadAll().find("credential"), std::string::npos);
}

TEST_F(HttpClientTest, ReadsTheBodyInChunksOfAtMostOneMebibyteWithProgress) {
  auto response = Client().Send(GetFile());
  ASSERT_EQ(response->Status(), 200);
  EXPECT_EQ(response->ContentLength(), kFileBytes);
  std::string body;
  int64_t last_progress = 0;
  response->ReadEach(
      [&](const uint8_t* data, size_t size) {
        EXPECT_LE(size, kChunkBytes);
        body.append(reinterpret_cast<const char*>(data), size);
      },
      [&](int64_t done, int64_t total) {
        // Strictly greater, so a report without new bytes would fail. Together with the final
        // value checked below, this shows that progress reaches the full length.
        EXPECT_GT(done, last_progress);
        EXPECT_EQ(total, kFileBytes);
        last_progress = done;
      });
  EXPECT_EQ(last_progress, kFileBytes);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both three-mebibyte strings.
  EXPECT_TRUE(body == file_);
}

TEST_F(HttpClientTest, RangedResumeGives206AndTheRest) {
  auto response = Client().Send(GetFile(1000));
  EXPECT_EQ(response->Status(), 206);
  EXPECT_EQ(response->ContentLength(), kFileBytes - 1000);
  // Both ends of a content range are inclusive: with 3158073 bytes in all, the last position is
  // 3158072.
  EXPECT_EQ(response->Header("content-range"), fmt::format("bytes 1000-{}/{}", kFileBytes - 1, kFileBytes));
  EXPECT_TRUE(response->ReadAll() == file_.substr(1000));
  EXPECT_EQ(LastRequest()["range"], "bytes=1000-");
}

TEST_F(HttpClientTest, IgnoredRangeGives200AndTheWholeFile) {
  // A server may ignore a range. The 200 tells a resuming caller that the body starts at byte 0
  // again and must not be appended to what it already has.
  Fault(R"({"path":"/files/*","ignore_range":true})");
  auto response = Client().Send(GetFile(1000));
  EXPECT_EQ(response->Status(), 200);
  EXPECT_TRUE(response->ReadAll() == file_);
}

TEST_F(HttpClientTest, ReplyWithoutLengthReportsUnknownTotal) {
  Fault(R"({"path":"/files/*","no_length":true})");
  auto response = Client().Send(GetFile());
  EXPECT_EQ(response->ContentLength(), -1);
  // Starts at 0, so the check below also fails if progress is not reported at all.
  int64_t total_seen = 0;
  EXPECT_TRUE(response->ReadAll([&](int64_t, int64_t total) { total_seen = total; }) == file_);
  EXPECT_LT(total_seen, 0);
}

TEST_F(HttpClientTest, HeadGivesTheLengthWithoutABody) {
  auto response = Client().Send({.url = Url("/files/bundle.ab"),
                                 .method = "HEAD",
                                 .content_type = std::nullopt,
                                 .body = std::nullopt,
                                 .range_from = std::nullopt});
  EXPECT_EQ(response->Status(), 200);
  EXPECT_EQ(response->ContentLength(), kFileBytes);
  // The length describes the file, yet no body follows a HEAD. The read has to end at once instead
  // of waiting for those bytes.
  EXPECT_TRUE(response->ReadAll().empty());
}

TEST_F(HttpClientTest, RequestBodyIsWrittenInChunksWithProgress) {
  const std::string prefix = R"({"pad":")";
  // The prefix has 8 characters and the closing quote and brace have 2, so the padding brings the
  // body to exactly two chunks.
  std::string body = prefix + std::string(2 * kChunkBytes - prefix.size() - 2, 'x') + "\"}";
  ASSERT_EQ(body.size(), 2 * kChunkBytes);
  std::vector<std::pair<int64_t, int64_t>> progress;
  SendOptions options;
  options.upload_progress = [&](int64_t done, int64_t total) { progress.emplace_back(done, total); };
  EXPECT_EQ(Client().Fetch(Post("/tracer/v1/upload2_h", body), options).status, 200);
  const int64_t mib = static_cast<int64_t>(kChunkBytes);
  // Exactly two reports: an even multiple of the chunk size must not add a third for an empty
  // rest.
  EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{mib, 2 * mib}, {2 * mib, 2 * mib}}));
}

TEST_F(HttpClientTest, StalledReplyBodyEndsInTheIdleTimeOut) {
  Fault(R"({"path":"/files/*","stall_ms":4000,"stall_after":200000})");
  // The stall of 4000 ms is far beyond the idle limit of 300 ms. It begins after 200000 bytes, so
  // the head has already arrived, which is why NoReply() is false below.
  auto response = Client(5000, 300).Send(GetFile());
  ASSERT_EQ(response->Status(), 200);
  const auto error = Failure([&] { response->ReadAll(); });
  EXPECT_EQ(error.Kind(), NetErrorKind::TimedOut);
  EXPECT_FALSE(error.NoReply());
}

TEST_F(HttpClientTest, NoHeadInTimeIsNoReply) {
  Fault(R"({"path":"/qev/v1/check_new","delay_ms":4000})");
  // The head is held back for 4000 ms against a limit of 300 ms, so the caller learns neither a
  // status nor a body.
  const auto error = Failure([&] { Client(300, 300).Send(Post("/qev/v1/check_new")); });
  EXPECT_EQ(error.Kind(), NetErrorKind::TimedOut);
  EXPECT_TRUE(error.NoReply());
}

TEST_F(HttpClientTest, DroppedConnectionFailsTheBody) {
  // Cut after 100000 bytes of the announced 3158073, so the end of the connection must not be
  // taken for the end of the body.
  Fault(R"({"path":"/files/*","drop_after":100000})");
  auto response = Client().Send(GetFile());
  const auto error = Failure([&] { response->ReadAll(); });
  EXPECT_EQ(error.Kind(), NetErrorKind::Dropped);
}

TEST_F(HttpClientTest, CertificateOfAnotherAuthorityIsRefused) {
  // Trusts only the other authority, so the handshake fails before a request is answered.
  HttpClient stranger(
      {.ca_file = backend::Launcher::OtherCaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000});
  const auto error = Failure([&] { stranger.Send(Post("/qev/v1/check_new")); });
  EXPECT_EQ(error.Kind(), NetErrorKind::Certificate);
  EXPECT_TRUE(error.NoReply());
  EXPECT_NE(std::string(error.what()).find("certificate"), std::string::npos);
}

TEST_F(HttpClientTest, CertificateForAnotherHostNameIsRefused) {
  // A second backend with its own certificate, alive only in this test; the shared one is not
  // touched.
  backend::Launcher wrong_name(
      {.asset_folder = {}, .certificate = "wrong-name", .sms_code = "1", .extra_arguments = {}});
  const auto error = Failure([&] {
    Client().Send({.url = wrong_name.BaseUrl() + "/qev/v1/check_new",
                   .method = "POST",
                   .content_type = {},
                   .body = {},
                   .range_from = {}});
  });
  EXPECT_EQ(error.Kind(), NetErrorKind::Certificate);
}

TEST_F(HttpClientTest, NothingListeningIsARefusedNoReply) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still zero, so the system picks a free one. It is read back below
  // and, after the close, used as a port where nobody answers.
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);  // the port is now free and nothing listens on it
  const auto error = Failure([&] {
    // The socket address keeps the port in network byte order, so it has to be converted before it
    // goes into the URL.
    Client().Send({.url = fmt::format("https://127.0.0.1:{}/", ntohs(address.sin_port)),
                   .method = "GET",
                   .content_type = {},
                   .body = {},
                   .range_from = {}});
  });
  EXPECT_EQ(error.Kind(), NetErrorKind::Refused);
  EXPECT_TRUE(error.NoReply());
}

TEST_F(HttpClientTest, CancellationTakesEffectBeforeTheNextChunk) {
  CancellationSource source;
  auto response = Client().Send(GetFile());
  int chunks = 0;
  // The first chunk's callback cancels. The file needs at least four chunks, so a count of 1 shows
  // that the token is checked before the next one is delivered.
  const auto error = Failure(
      [&] { response->ReadEach([&](const uint8_t*, size_t) { ++chunks, source.Cancel(); }, {}, source.Token()); });
  EXPECT_EQ(error.Kind(), NetErrorKind::Cancelled);
  EXPECT_EQ(chunks, 1);
  SendOptions cancelled;
  cancelled.cancel = source.Token();
  // A token cancelled beforehand makes Send itself fail.
  EXPECT_EQ(Failure([&] { Client().Send(GetFile(), cancelled); }).Kind(), NetErrorKind::Cancelled);
}

TEST_F(HttpClientTest, ACancellationEndsAReadThatWaitsOnAStalledServer) {
  Fault(R"({"path":"/files/*","stall_ms":8000,"stall_after":0})");
  // The head arrives but no body byte does. The cancel comes after about 200 ms, while the idle
  // limit is 6 s and the stall 8 s, so ending within 4 s can only be the cancellation.
  auto response = Client(5000, 6000).Send(GetFile());
  ASSERT_EQ(response->Status(), 200);
  CancellationSource source;
  std::thread canceller([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.Cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  std::vector<uint8_t> buffer(1024);
  const auto error = Failure([&] { response->ReadChunk(buffer.data(), buffer.size(), source.Token()); });
  // Failure() has caught the NetError by now, so the thread is joined before the checks;
  // destroying a joinable thread would end the process.
  canceller.join();
  EXPECT_EQ(error.Kind(), NetErrorKind::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "not the stall, nor the time-out";
}

TEST_F(HttpClientTest, OversizedReplyFailsWithTooLarge) {
  // The last argument caps the body at 1000 bytes, far below the size of the file.
  EXPECT_EQ(Failure([&] { Client().Fetch(GetFile(), {}, 1000); }).Kind(), NetErrorKind::TooLarge);
}

TEST_F(HttpClientTest, AsyncFormsRunOnWorkersAndDeliverWhereAsked) {
  MainThreadDispatcher main;
  WorkerPool workers(2);
  HttpClient client(
      {.ca_file = backend::Launcher::CaFile().string(), .response_timeout_ms = 5000, .idle_timeout_ms = 5000},
      &workers);
  std::unique_ptr<HttpResponse> response;
  // A plain bool is enough: the callback is given to `main` and runs inside Drain() on this same
  // thread.
  bool delivered = false;
  client.SendAsync(
      GetFile(5), {},
      [&](std::unique_ptr<HttpResponse> r, std::exception_ptr error) {
        EXPECT_TRUE(main.IsMainThread());
        EXPECT_FALSE(error);
        response = std::move(r);
        delivered = true;
      },
      &main);
  while (!delivered) main.Drain();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Status(), 206);

  // No dispatcher is passed here, so completion is expected on a worker thread and the promise
  // carries the result across. Waiting on it also keeps the locals captured by reference alive
  // until the callback has used them.
  std::promise<std::pair<size_t, bool>> streamed;
  // Shared, because the chunk callback and the completion callback each hold their own copy of the
  // pointer and must see one counter.
  auto received = std::make_shared<size_t>(0);
  client.StreamAsync(
      std::move(response), [received](const uint8_t*, size_t n) { *received += n; }, {}, {},
      [&, received](std::exception_ptr error) {
        streamed.set_value({*received, workers.IsWorkerThread() && !error});
      });
  // The response was requested from byte 5, so five bytes fewer than the whole file arrive.
  EXPECT_EQ(streamed.get_future().get(), (std::pair<size_t, bool>{kFileBytes - 5, true}));

  std::promise<bool> failed;
  client.FetchAsync(
      {.url = Url("/qev/v1/get_wxpublic_code"), .method = "POST", .content_type = {}, .body = {}, .range_from = {}}, {},
      [&](std::optional<HttpReply> reply, std::exception_ptr error) {
        // True only when a reply came with status 200 and without an error.
        failed.set_value(reply && reply->status == 200 && !error);
      });
  EXPECT_TRUE(failed.get_future().get());
}

}  // namespace
}  // namespace platform::net
