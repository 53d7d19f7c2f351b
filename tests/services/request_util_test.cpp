/*
 * Checks RequestUtil from both ends: the content type and size of JSON, form and XML posts as the
 * local backend received them, and the conversion of what comes back into images, records, times
 * and plain text. The request tests start a task, let Finish pump it to its end and then look at
 * the backend's latest record. The conversion tests need no server and work through tables of
 * inputs.
 */
#include "services/request_util.h"

#include <cstdlib>

#include "tests/services/services_fixture.h"

namespace services_test {
namespace {

// Describe names the fields in the order in which they appear in the JSON body.
struct LoginBody {
  std::string phone;
  std::string verify_code;
  template <typename V>
  void Describe(V& v) {
    v.Field("phone", phone);
    v.Field("verify_code", verify_code);
  }
};

// The fields take part in lenient mapping: numbers and text convert into each other, and a null
// leaves the optional nickname empty.
struct AccountReply {
  std::string account_id;
  int64_t expiration = 0;
  std::optional<std::string> nickname;
  template <typename V>
  void Describe(V& v) {
    v.Field("account_id", account_id);
    v.Field("expiration", expiration);
    v.Field("nickname", nickname);
  }
};

class RequestUtilTest : public ServicesTest {
 protected:
  RequestUtil::Request Finish(platform::Task<RequestUtil::Request> task) {
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(Pump([&] { return task.IsDone(); }));
    return task.GetResult();
  }
};

// "get_wxpublic_code" takes any body: these exchanges check only what goes out.
TEST_F(RequestUtilTest, JsonPostsCarryTheJsonContentTypeAndNullIsAnEmptyObject) {
  auto request = Finish(RequestUtil::PostRequestAsync(backend_->BaseUrl() + "/qev/v1/get_wxpublic_code", nullptr));
  EXPECT_EQ(request->Status(), 200);
  auto seen = Requests().back();
  EXPECT_EQ(seen["content_type"], "application/json");
  // The two bytes are "{}", sent for a null body.
  EXPECT_EQ(seen["body_bytes"], 2);

  request = Finish(RequestUtil::PostRequestAsync(backend_->BaseUrl() + "/auth/demo1/login", LoginBody{"138", "拼"}));
  EXPECT_EQ(request->Status(), 401);  // the caller judges the status; the task still completes
  EXPECT_EQ(Requests().back()["body_bytes"], std::string(R"({"phone":"138","verify_code":"拼"})").size());
  EXPECT_EQ(RequestUtil::PostRequest("u", LoginBody{"1", "2"})->IsDone(), false);
}

TEST_F(RequestUtilTest, FormBodiesAreEncodedInOrderAndAnEmptyFormIsAnEmptyBody) {
  JsonMapper_1_0::OrderedMap<std::string, std::string> form{{"a", "1"}, {"b", "x y"}, {"c", "&=中"}};
  // A space becomes "+", the reserved "&" and "=" are escaped, and the Chinese character is
  // escaped byte by byte from its UTF-8 form.
  EXPECT_EQ(RequestUtil::FormBody(request_util_detail::ToData(form)), "a=1&b=x+y&c=%26%3D%E4%B8%AD");
  auto request = Finish(RequestUtil::PostRequestFormAsync(backend_->BaseUrl() + "/qev/v1/get_wxpublic_code",
                                                          JsonMapper_1_0::OrderedMap<std::string, std::string>{}));
  EXPECT_EQ(request->Status(), 200);
  EXPECT_EQ(Requests().back()["content_type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(Requests().back()["body_bytes"], 0);
  request = Finish(RequestUtil::PostRequestFormAsyncXML(backend_->BaseUrl() + "/qev/v1/get_wxpublic_code", "<a/>"));
  EXPECT_EQ(Requests().back()["content_type"], "application/xml");
}

TEST_F(RequestUtilTest, ImagesDecodeAndBadRepliesGiveNullWithALogLine) {
  auto code = Finish(RequestUtil::PostRequestAsync(backend_->BaseUrl() + "/qev/v1/get_wxpublic_code", nullptr));
  // The reply carries the address of a QR picture, which serves as a real image to download.
  const auto url = nlohmann::json::parse(code->Text())["url"].get<std::string>();
  auto picture = RequestUtil::DownloadImage(url);
  ASSERT_TRUE(Pump([&] { return picture.IsDone(); }));
  auto texture = picture.GetResult();
  ASSERT_TRUE(texture);
  EXPECT_GT(texture->Width(), 0);
  auto missing = RequestUtil::DownloadImage(backend_->BaseUrl() + "/files/none.png");
  ASSERT_TRUE(Pump([&] { return missing.IsDone(); }));
  // A failed download completes with null instead of throwing, so callers have to test the result.
  EXPECT_EQ(missing.GetResult(), nullptr);
  EXPECT_FALSE(LogSink().Lines(platform::LogLevel::Error).empty());
}

TEST_F(RequestUtilTest, ParseTextDropsALeadingCharacterOrFallsBackToTheWholeText) {
  // The byte order mark is a single character of three bytes and is dropped. The quoted "9" also
  // becomes a number.
  const auto with_bom = RequestUtil::ParseText<AccountReply>(
      "\xEF\xBB\xBF"
      R"({"account_id":1234,"expiration":"9"})");
  EXPECT_EQ(with_bom.account_id, "1234");  // a number met by a text field becomes its decimal text
  EXPECT_EQ(with_bom.expiration, 9);
  // Without the leading "{" the rest does not parse, so the whole text is used. The unknown key
  // "other" is ignored.
  const auto plain = RequestUtil::ParseText<AccountReply>(R"({"account_id":"7","other":1,"nickname":null})");
  EXPECT_EQ(plain.account_id, "7");
  EXPECT_FALSE(plain.nickname.has_value());
  // One whole character goes, however many bytes it has: the whole text would not parse, so these map on the
  // first attempt.
  for (const std::string lead : {"\xEF\xBB\xBF\xEF\xBB\xBF", "中", "é", "😀", "x"}) {
    const auto led = RequestUtil::ParseText<AccountReply>(lead + R"({"account_id":"5","expiration":3})");
    EXPECT_EQ(led.account_id, "5") << lead;
    EXPECT_EQ(led.expiration, 3) << lead;
  }
  // Dropping one character leaves another in front, and the whole text does not parse either, so
  // both attempts fail.
  EXPECT_THROW(RequestUtil::ParseText<AccountReply>("中中{}"), std::invalid_argument);
  EXPECT_THROW(RequestUtil::ParseText<AccountReply>(""), std::invalid_argument);
  // The whole text is valid JSON here, but an array cannot fill a record.
  EXPECT_THROW(RequestUtil::ParseText<AccountReply>("[1]"), std::invalid_argument);
}

TEST_F(RequestUtilTest, DateTimesConvertToUnixSecondsInAnyZone) {
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    // Makes the C library take up the new zone, since localtime_r is not required to look at TZ
    // itself.
    tzset();
    const std::time_t instant = 10;
    std::tm local{};
    localtime_r(&instant, &local);
    // The same instant reads 08:00:10 on 1 January 1970 in Shanghai and 19:00:10 on the day before
    // in New York; both must lead back to 10.
    EXPECT_EQ(RequestUtil::ConvertDateTimeToLong(local), 10);
  }
  // TZ applies to the whole process, so the last zone of the loop must not stay set for later
  // tests.
  unsetenv("TZ");
  tzset();
}

TEST_F(RequestUtilTest, UnicodeToStringUnescapesTheRegexEscapes) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {R"(\u767B\u5F55)", "登录"}, {"plain text", "plain text"}, {R"(a\tb\nc)", "a\tb\nc"},
      {R"(\cA\e)", "\x01\x1B"},    {R"(\"\\)", "\"\\"},
  };
  for (const auto& row : rows) EXPECT_EQ(RequestUtil::UnicodeToString(row.in), row.out) << row.in;
  // Hex 41 and octal 101 are both 65, the letter A. The length 3 is given because the text ends in
  // a zero byte, which would otherwise be cut off.
  EXPECT_EQ(RequestUtil::UnicodeToString(R"(\x41\101\0)"), std::string("AA\0", 3));
  EXPECT_THROW(RequestUtil::UnicodeToString(R"(\u12)"), std::invalid_argument);
  // The literal holds one backslash with nothing after it to escape.
  EXPECT_THROW(RequestUtil::UnicodeToString("end\\"), std::invalid_argument);
}

}  // namespace
}  // namespace services_test
