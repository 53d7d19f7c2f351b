/*
 * Runs NetworkHelper requests against the local backend and against a port without a server.
 * GetResponse yields a Response, GetResponseData then reads its body, and Exchange gives status,
 * content type and body as one value. The tests pin down what counts as a failure: an HTTP error
 * status is an ordinary reply, while transport, certificate and cancellation problems arrive as
 * errors. The chunk tests rely on bodies being handled in steps of 1 MiB (1 << 20 bytes).
 */
#include "services/network_helper.h"

#include <fstream>

#include "platform/net/http_client.h"
#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

using Response = NetworkHelper::Response;
using ResponseData = NetworkHelper::ResponseData;

// The i / 977 term shifts the pattern along the file. With i * 31 alone it would repeat every 256
// bytes and swapped chunks would look alike; with it, byte 0 is 0 and byte 1048576 is 1073 & 0xFF
// = 49.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 31 + i / 977) & 0xFF);
  return data;
}

class NetworkHelperTest : public ServicesTest {
 protected:
  static void SetUpTestSuite() {
    // Must run first, since the asset folder is reached through backend_.
    ServicesTest::SetUpTestSuite();
    // 3145733 bytes: three full chunks and a rest of 5, so the short last chunk is covered. The
    // temporary stream closes at the end of the statement, which flushes the file before a test
    // asks for it.
    std::ofstream(backend_->AssetFolder() / "three.bin", std::ios::binary) << Pattern(3 * (1 << 20) + 5);
    // Opening the stream is enough to create the file with no bytes in it.
    std::ofstream(backend_->AssetFolder() / "empty.bin", std::ios::binary);
  }
  static std::string Url(const std::string& path) { return backend_->BaseUrl() + path; }
  static NetworkHelper::Request Post(const std::string& path) {
    return NetworkHelper::CreateSimpleRequest(Url(path), "POST", std::nullopt);
  }
  static NetworkHelper::Request Get(const std::string& path) {
    return NetworkHelper::CreateSimpleRequest(Url(path), "GET", std::nullopt);
  }
};

TEST_F(NetworkHelperTest, RequestsCarryTheFixedTimeOutsAndTheCaFileSetting) {
  // The request is just built and inspected, not sent, so the address needs no server.
  const auto req = NetworkHelper::CreateSimpleRequest("https://127.0.0.1:1/x", "POST", std::nullopt);
  EXPECT_EQ(req.config.response_timeout_ms, 5000);
  EXPECT_EQ(req.config.idle_timeout_ms, 5000);
  EXPECT_EQ(req.config.ca_file, backend::Launcher::CaFile().string());
  EXPECT_FALSE(req.http.content_type.has_value());
  EXPECT_EQ(NetworkHelper::CreateSimpleRequest("u", "POST", "text/plain").http.content_type, "text/plain");
}

TEST_F(NetworkHelperTest, APostWithoutDataHasAnEmptyBodyAndNoContentType) {
  MarkRequests();
  const auto outcome = Await(NetworkHelper::Exchange(Post("/qev/v1/get_wxpublic_code"), std::nullopt));
  ASSERT_TRUE(outcome.value) << outcome.ErrorText();
  EXPECT_EQ(outcome.value->status_code, 200);
  const auto seen = Requests().back();
  EXPECT_EQ(seen["path"], "/qev/v1/get_wxpublic_code");
  // An absent header is recorded as null, which is different from an empty content type.
  EXPECT_TRUE(seen["content_type"].is_null());
  EXPECT_EQ(seen["body_bytes"], 0);
}

TEST_F(NetworkHelperTest, ErrorStatusesAreOrdinaryRepliesWithTheirBodies) {
  const auto outcome = Await(NetworkHelper::Exchange(Get("/files/missing.bin"), std::nullopt));
  ASSERT_TRUE(outcome.value) << outcome.ErrorText();
  EXPECT_EQ(outcome.value->status_code, 404);
  EXPECT_EQ(outcome.value->content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(outcome.value->data, "no such file");
}

TEST_F(NetworkHelperTest, AnEmptyBodyIsAnEmptyArrayNotAnAbsentOne) {
  const auto outcome = Await(NetworkHelper::Exchange(Get("/files/empty.bin"), std::nullopt));
  ASSERT_TRUE(outcome.value) << outcome.ErrorText();
  EXPECT_EQ(outcome.value->status_code, 200);
  // Checked before the dereference below: data is an optional, and an empty body must still be
  // present in it.
  ASSERT_TRUE(outcome.value->data.has_value());
  EXPECT_TRUE(outcome.value->data->empty());
}

// A transport failure is the failure it is: the response task fails, it does not succeed without a response.
TEST_F(NetworkHelperTest, AnUnreachableServerFailsTheResponseTaskAndTheStreamWithTheTransportError) {
  PointAt(1);
  std::exception_ptr failed;
  // The failure must come out in two ways, through the error callback and through GetResult, while
  // the response callback stays silent.
  auto task = NetworkHelper::GetResponse(
      NetworkHelper::CreateSimpleRequest("https://127.0.0.1:1/qev/v1/check_new", "POST", std::nullopt), std::nullopt,
      {}, [](const Response&) { ADD_FAILURE() << "no response expected"; },
      [&failed](std::exception_ptr e) { failed = e; }, {});
  ASSERT_TRUE(Pump([&] { return task.IsDone(); }));
  EXPECT_THROW(task.GetResult(), platform::net::NetError);
  EXPECT_TRUE(failed);
  EXPECT_EQ(LogSink().Lines(platform::LogLevel::Warning).size(), 1u);

  // Resets the count, so that the two warnings expected below come from Exchange alone.
  LogSink().Clear();
  const auto outcome = Await(NetworkHelper::Exchange(
      NetworkHelper::CreateSimpleRequest("https://127.0.0.1:1/qev/v1/check_new", "POST", std::nullopt), std::nullopt));
  EXPECT_FALSE(outcome.value);
  // Rethrowing a null exception_ptr is undefined, so its presence is asserted first.
  ASSERT_TRUE(outcome.error);
  EXPECT_THROW(std::rethrow_exception(outcome.error), platform::net::NetError);
  EXPECT_EQ(LogSink().Lines(platform::LogLevel::Warning).size(), 2u);  // where it happened, and at the stream
}

TEST_F(NetworkHelperTest, AnUntrustedCertificateIsRefused) {
  // Comes before the request is created, because CreateSimpleRequest copies the CA file setting
  // into the request's config.
  BackendSettings::SetCaFile(backend::Launcher::OtherCaFile().string());
  const auto outcome = Await(NetworkHelper::Exchange(Post("/qev/v1/check_new"), std::nullopt));
  ASSERT_TRUE(outcome.error);
  // An error of another type is not caught here and fails the test, instead of slipping past the
  // kind check.
  try {
    std::rethrow_exception(outcome.error);
  } catch (const platform::net::NetError& e) {
    EXPECT_EQ(e.Kind(), platform::net::NetErrorKind::Certificate);
  }
}

TEST_F(NetworkHelperTest, ABodyOfTwoChunksReportsTwoProgressSteps) {
  std::vector<std::pair<int64_t, int64_t>> steps;
  // Progress may be reported from another thread. The steps are read without the lock further
  // down, once the stream has ended.
  std::mutex mutex;
  auto stream = NetworkHelper::GetResponse(Post("/qev/v1/check_new"), std::string(2 * (1 << 20), 'x'),
                                           [&](int64_t sent, int64_t total) {
                                             std::lock_guard lock(mutex);
                                             steps.emplace_back(sent, total);
                                           });
  const auto outcome = Await(stream.AsObservable());
  ASSERT_TRUE(outcome.value) << outcome.ErrorText();
  // Each step gives the bytes sent so far and the total: 1048576 of 2097152, then 2097152 of
  // 2097152.
  EXPECT_EQ(steps, (std::vector<std::pair<int64_t, int64_t>>{{1 << 20, 2 << 20}, {2 << 20, 2 << 20}}));
}

TEST_F(NetworkHelperTest, DataCallbackModePassesEveryChunkOnceInOrderAndLeavesDataAbsent) {
  for (const bool with_length : {true, false}) {
    // The fault is not lifted inside the loop, so the pass with a length has to come first.
    if (!with_length) Fault(R"({"path": "/files/*", "no_length": true})");
    std::string joined;
    std::vector<int64_t> totals;
    bool offsets_zero = true;
    // The body is read inside SelectMany, once the response is there. The callbacks hold this
    // pass's locals by reference, so the stream is awaited before the pass ends.
    auto stream = NetworkHelper::GetResponse(Get("/files/three.bin"), std::nullopt)
                      .AsObservable()
                      .SelectMany([&](const Response& response) {
                        return NetworkHelper::GetResponseData(
                                   response, [&](int64_t, int64_t total) { totals.push_back(total); },
                                   [&](const uint8_t* buffer, size_t offset, size_t length) {
                                     // Collected in a flag and checked after the stream has ended,
                                     // so each chunk must have started at the front of its buffer.
                                     offsets_zero = offsets_zero && offset == 0;
                                     joined.append(reinterpret_cast<const char*>(buffer + offset), length);
                                   })
                            .AsObservable();
                      });
    const auto outcome = Await(stream);
    ASSERT_TRUE(outcome.value) << outcome.ErrorText();
    EXPECT_FALSE(outcome.value->data.has_value());
    EXPECT_TRUE(offsets_zero);
    EXPECT_EQ(joined, Pattern(3 * (1 << 20) + 5));
    ASSERT_FALSE(totals.empty());
    // The total is negative exactly when the reply carried no length.
    for (int64_t total : totals) EXPECT_EQ(total < 0, !with_length) << total;
  }
}

TEST_F(NetworkHelperTest, DisposingWhileTheBodyIsReadStopsBeforeTheNextChunkWithACancelledError) {
  // The pause begins after exactly one chunk, which leaves time to dispose before the second can
  // arrive.
  Fault(R"({"path": "/files/three.bin", "stall_ms": 1500, "stall_after": 1048576})");
  auto response = std::make_shared<Outcome<Response>>();
  {
    // This task completes with the response while the body is still unread; reading starts with
    // GetResponseData.
    auto task = NetworkHelper::GetResponse(Get("/files/three.bin"), std::nullopt, {}, {}, {}, {});
    ASSERT_TRUE(Pump([&] { return task.IsDone(); }));
    response->value = task.GetResult();
  }
  std::atomic<int> chunks{0};
  std::mutex mutex;
  std::condition_variable cv;
  std::exception_ptr error;
  bool ended = false;
  bool subscribed = false;
  platform::Disposable handle;
  // The first chunk disposes the subscription from inside its callback, so the next check is the one to stop.
  auto stream = NetworkHelper::GetResponseData(*response->value, {}, [&](const uint8_t*, size_t, size_t) {
    // Further chunks are counted but do nothing else, so one delivered after the disposal shows up
    // in the final count.
    if (++chunks != 1) return;
    std::unique_lock lock(mutex);
    // The first chunk can arrive before Subscribe has returned and handle is assigned. Without
    // this wait an empty handle might be disposed and the reading would go on.
    cv.wait_for(lock, std::chrono::seconds(30), [&] { return subscribed; });
    handle.Dispose();
  });
  // Disposing does not silence the observer: the cancellation is still delivered to its error
  // callback.
  handle = stream.Subscribe(
      platform::Observer<ResponseData>{[](const ResponseData&) { ADD_FAILURE() << "no value expected"; },
                                       [&](std::exception_ptr e) {
                                         std::lock_guard lock(mutex);
                                         error = e;
                                         ended = true;
                                         cv.notify_all();
                                       },
                                       {}});
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so a callback that sees true also sees the assigned handle.
    subscribed = true;
  }
  cv.notify_all();
  ASSERT_TRUE(Pump([&] {
    std::lock_guard lock(mutex);
    return ended;
  }));
  EXPECT_EQ(chunks.load(), 1);
  EXPECT_THROW(std::rethrow_exception(error), platform::OperationCancelled);
}

}  // namespace
}  // namespace services_test
