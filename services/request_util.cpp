/*
 * Builds, sends and decodes web requests for RequestUtil. Outgoing records arrive as JsonData and
 * become JSON text through WriteJson or a form body through FormBody; incoming text comes back
 * through ReadJson. The POST helpers set a content type and the shared configuration, and Send
 * completes its task on the main thread with that same request, whether the exchange succeeded or
 * not. DownloadImage follows the same path but yields a texture or null. The time and
 * backslash-escape helpers at the end stand apart from the requests.
 */
#include "services/request_util.h"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/text.h"
#include "platform/task/frame_scheduler.h"
#include "services/backend_settings.h"

using JsonMapper_1_0::JsonData;
using platform::Task;
using platform::net::WebRequest;

namespace request_util_detail {
namespace {

// Copies the tree recursively. Null, like a type value outside the enumeration, leaves the switch
// and becomes JSON null.
nlohmann::ordered_json ToNlohmann(const JsonData& data) {
  switch (data.type) {
    case JsonData::Type::Bool: return data.BoolValue;
    case JsonData::Type::Integer: return data.IntegerValue;
    case JsonData::Type::Floating: return data.FloatingValue;
    case JsonData::Type::String: return data.StringValue;
    case JsonData::Type::Array: {
      auto array = nlohmann::ordered_json::array();
      for (const auto& element : data.ArrayValue) array.push_back(ToNlohmann(element));
      return array;
    }
    case JsonData::Type::Object: {
      auto object = nlohmann::ordered_json::object();
      for (const auto& [key, element] : data.ObjectValue) object[key] = ToNlohmann(element);
      return object;
    }
    case JsonData::Type::Null: break;
  }
  return nullptr;
}

// Inverse of ToNlohmann. A JSON null matches no branch, so d stays as it was constructed.
JsonData FromNlohmann(const nlohmann::ordered_json& j) {
  JsonData d;
  if (j.is_boolean()) {
    d.type = JsonData::Type::Bool;
    d.BoolValue = j.get<bool>();
  } else if (j.is_number_integer() && !(j.is_number_unsigned() && j.get<uint64_t>() > INT64_MAX)) {
    // Integers up to INT64_MAX end here. A larger unsigned one, such as 9223372036854775808, would
    // not fit int64_t, so it falls through to the floating branch, where low digits may be
    // rounded.
    d.type = JsonData::Type::Integer;
    d.IntegerValue = j.get<int64_t>();
  } else if (j.is_number()) {
    d.type = JsonData::Type::Floating;
    d.FloatingValue = j.get<double>();
  } else if (j.is_string()) {
    d = TextData(j.get<std::string>());
  } else if (j.is_array()) {
    d.type = JsonData::Type::Array;
    for (const auto& element : j) d.ArrayValue.push_back(FromNlohmann(element));
  } else if (j.is_object()) {
    d.type = JsonData::Type::Object;
    for (const auto& [key, element] : j.items()) d.ObjectValue[key] = FromNlohmann(element);
  }
  return d;
}

}  // namespace

JsonData TextData(std::string text) {
  JsonData d;
  d.type = JsonData::Type::String;
  d.StringValue = std::move(text);
  return d;
}

void Mismatch(std::string_view expected) { throw std::invalid_argument(fmt::format("JSON value is not {}", expected)); }

std::string WriteJson(const JsonData& data) {
  // The replace handler writes invalid UTF-8 as U+FFFD; the default handler would throw and no
  // body could be built.
  return ToNlohmann(data).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

JsonData ReadJson(std::string_view text) {
  try {
    return FromNlohmann(nlohmann::ordered_json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    // Rethrown as the type Mismatch uses, so callers handle bad syntax and a wrong shape alike.
    throw std::invalid_argument(e.what());
  }
}

}  // namespace request_util_detail

namespace {

platform::net::WebRequestConfig Config() {
  auto config = WebRequest::DefaultConfig();
  config.http.ca_file = BackendSettings::CaFile();
  return config;
}

// application/x-www-form-urlencoded: letters, digits and *-._ stay, a blank becomes +, the rest %XX.
std::string FormEncode(std::string_view text) {
  std::string out;
  // Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "é" becomes
  // %C3%A9. The bytes are unsigned because std::isalnum is undefined for negative values other
  // than EOF.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') out += static_cast<char>(c);
    else if (c == ' ') out += '+';
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

std::string RequestUtil::FormBody(const JsonData& data) {
  std::string body;
  // The members {"a": "1", "b": "x y"} give "a=1&b=x+y&", and the last separator is then cut off.
  // The check for empty matters because pop_back on an empty string is undefined.
  for (const auto& [key, value] : data.ObjectValue) body += FormEncode(key) + "=" + FormEncode(ScalarText(value)) + "&";
  if (!body.empty()) body.pop_back();
  return body;
}

RequestUtil::Request RequestUtil::MakeJsonPost(const std::string& url, const std::string& body) {
  auto request = WebRequest::Post(url, body, "application/json");
  request->SetConfig(Config());
  return request;
}

Task<RequestUtil::Request> RequestUtil::Send(Request request) {
  platform::TaskSource<Request> source;
  auto task = source.GetTask();
  // The callback holds its own reference to the request, so it can hand it on even if the caller
  // has dropped its copy. Errors complete the task in the same way as success.
  request->Send([source, request](WebRequest&) { source.TrySetResult(request); }, platform::MainThread::Queue());
  return task;
}

Task<RequestUtil::Request> RequestUtil::PostRequestFormAsync(const std::string& url, const std::string& data) {
  auto request = WebRequest::Post(url, data, "application/x-www-form-urlencoded");
  request->SetConfig(Config());
  return Send(request);
}

Task<RequestUtil::Request> RequestUtil::PostRequestFormAsyncXML(const std::string& url, const std::string& data) {
  auto request = WebRequest::Post(url, data, "application/xml");
  request->SetConfig(Config());
  return Send(request);
}

Task<std::shared_ptr<platform::Texture>> RequestUtil::DownloadImage(const std::string& MediaUrl) {
  auto request = WebRequest::GetImage(MediaUrl);
  request->SetConfig(Config());
  platform::TaskSource<std::shared_ptr<platform::Texture>> source;
  auto task = source.GetTask();
  request->Send(
      [source](WebRequest& done) {
        // Failures complete the task with null rather than an exception, so whoever awaits it must
        // test the pointer.
        if (done.NetworkError() || done.ProtocolError() || !done.Texture()) {
          // The error text is empty when the exchange itself went well but the reply held no
          // image.
          platform::Log::Error(done.Error().empty() ? "image download: not a picture" : done.Error());
          source.TrySetResult(nullptr);
          return;
        }
        const auto& image = *done.Texture();
        auto texture = std::make_shared<platform::Texture>(done.Url(), image.width, image.height);
        texture->SetRgba(image.rgba);
        source.TrySetResult(texture);
      },
      platform::MainThread::Queue());
  return task;
}

// The argument is a copy, so the normalising done by mktime does not reach the caller. Fields out
// of range carry over, 32 January counting as 1 February, and a time that cannot be represented
// gives -1.
int64_t RequestUtil::ConvertDateTimeToLong(std::tm time) {
  time.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&time));
}

std::string RequestUtil::UnicodeToString(const std::string& srcText) {
  const std::u16string src = platform::text::Utf8ToUtf16(srcText);
  std::u16string out;
  auto hex = [&src](size_t at, size_t digits) {
    if (at + digits > src.size()) throw std::invalid_argument("unescape: too few hexadecimal digits");
    char16_t value = 0;
    for (size_t k = 0; k < digits; ++k) {
      const char16_t c = src[at + k];
      // Without the test for 128 the cast would cut a wide character down to its low byte, and
      // U+0141 would pass as the digit "A" (0x41).
      const int v = c < 128 ? platform::text::HexDigitValue(static_cast<char>(c)) : -1;
      if (v < 0) throw std::invalid_argument("unescape: too few hexadecimal digits");
      value = static_cast<char16_t>(value * 16 + v);
    }
    return value;
  };
  for (size_t i = 0; i < src.size(); ++i) {
    if (src[i] != u'\\') {
      out += src[i];
      continue;
    }
    if (++i >= src.size()) throw std::invalid_argument("unescape: a backslash ends the text");
    const char16_t c = src[i];
    switch (c) {
      case u'u':
        out += hex(i + 1, 4);
        // Leaves i on the last digit; the loop's own increment then moves past it.
        i += 4;
        break;
      case u'x':
        out += hex(i + 1, 2);
        i += 2;
        break;
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u'f': out += u'\f'; break;
      case u'v': out += u'\v'; break;
      case u'a': out += u'\a'; break;
      case u'e': out += u'\x1B'; break;
      case u'c': {
        if (i + 1 >= src.size()) throw std::invalid_argument("unescape: \\c without a letter");
        const char16_t letter = src[++i];
        if (!((letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z')))
          throw std::invalid_argument("unescape: \\c without a letter");
        // Keeps the low five bits, so \cA and \ca both give character 1 (0x41 and 0x61 masked with
        // 0x1F).
        out += static_cast<char16_t>(letter & 0x1F);
        break;
      }
      default:
        if (c >= u'0' && c <= u'7') {
          char16_t value = 0;
          size_t k = 0;
          // Takes one to three octal digits: \101 gives 65, "A". The largest, \777, is 511 and
          // still fits one unit.
          while (k < 3 && i < src.size() && src[i] >= u'0' && src[i] <= u'7') {
            value = static_cast<char16_t>(value * 8 + (src[i] - u'0'));
            ++i;
            ++k;
          }
          // The digit loop stopped one past the last digit, so this steps back for the outer
          // increment.
          --i;
          out += value;
        } else {
          // Any other character stands for itself, such as a quote or a second backslash.
          out += c;
        }
    }
  }
  return platform::text::Utf16ToUtf8(out);
}
