/*
 * Holds a form-encoded request and turns the reply text into a map of top-level JSON members that
 * the getters read by key. SetResultJSon replaces the previous reply as a whole, and while the
 * error flag is set every getter answers 0 or empty text. The number getters share ReadWhole,
 * which accepts several JSON types but refuses values outside the target range instead of wrapping
 * them.
 */
#include "net/HttpMsgClass.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <exception>
#include <limits>

#include "platform/core/Log.h"

std::atomic<int> HttpMsgClass::live_{0};

HttpMsgClass::HttpMsgClass(std::string path, std::string body) : path_(std::move(path)), body_(std::move(body)) {
  ++live_;
}

HttpMsgClass::~HttpMsgClass() { --live_; }

void HttpMsgClass::SetResultJSon(const std::string& text) {
  result_ = text;
  error_.store(false);
  values_.clear();
  try {
    Poco::JSON::Parser parser;
    Poco::Dynamic::Var parsed = parser.parse(text);
    // An array or plain value at the top level makes extract throw, so it ends in the handler
    // below like malformed JSON.
    Poco::JSON::Object::Ptr object = parsed.extract<Poco::JSON::Object::Ptr>();
    if (object.isNull()) throw Poco::JSON::JSONException("reply is not an object");
    for (const auto& member : *object) values_[member.first] = member.second;
  } catch (const Poco::Exception& e) {
    values_.clear();
    error_.store(true);
    VLOG("JSONException %s", e.displayText().c_str());
  } catch (const std::exception& e) {
    values_.clear();
    error_.store(true);
    VLOG("JSONException %s", e.what());
  }
}

// A member whose value is JSON null counts as present here, although the getters read it as 0 or
// empty text.
bool HttpMsgClass::HasMember(const std::string& key) const {
  return !error_.load() && values_.find(key) != values_.end();
}

namespace {

// Reads a member as a whole number within [lo, hi]; false when it is not one.
bool ReadWhole(const std::map<std::string, Poco::Dynamic::Var>& values, const std::string& key, long long lo,
               long long hi, long long& out) {
  auto it = values.find(key);
  if (it == values.end() || it->second.isEmpty()) return false;
  try {
    const Poco::Dynamic::Var& v = it->second;
    long long n = 0;
    if (v.isString()) {
      // A number sent as text: whole decimal digits only.
      std::string s = v.toString();
      size_t used = 0;
      // Empty text, or a number too big for long long, throws and becomes false below. For "12abc"
      // parsing stops after 2 of 5 characters, so the length check refuses it.
      n = std::stoll(s, &used, 10);
      if (used != s.size()) return false;
    } else if (v.isInteger() || v.isBoolean()) {
      if (v.isSigned() || v.isBoolean()) {
        n = v.convert<long long>();
      } else {
        unsigned long long u = v.convert<unsigned long long>();
        // A larger value would not fit the signed result, so it is refused before the cast.
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
        n = static_cast<long long>(u);
      }
    } else if (v.isNumeric()) {
      double d = v.convert<double>();
      // The negated form also refuses NaN, and testing before the cast keeps the conversion
      // defined. An accepted fraction is cut off, so 3.9 gives 3.
      if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi))) return false;
      n = static_cast<long long>(d);
    } else {
      return false;
    }
    if (n < lo || n > hi) return false;
    out = n;
    return true;
  } catch (const Poco::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int32_t HttpMsgClass::GetInt32Value(const std::string& key) const {
  if (error_.load()) return 0;
  long long n = 0;
  if (!ReadWhole(values_, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n)) return 0;
  return static_cast<int32_t>(n);
}

// With a lower bound of 0, a reply of -1 gives 0 and not 4294967295.
uint32_t HttpMsgClass::GetUInt32Value(const std::string& key) const {
  if (error_.load()) return 0;
  long long n = 0;
  if (!ReadWhole(values_, key, 0, std::numeric_limits<uint32_t>::max(), n)) return 0;
  return static_cast<uint32_t>(n);
}

int HttpMsgClass::GetMsgCommand() const { return GetInt32Value("cmd"); }

int HttpMsgClass::GetMsgStatus() const { return GetInt32Value("status"); }

std::string HttpMsgClass::GetStrValue(const std::string& key) const {
  if (error_.load()) return std::string();
  auto it = values_.find(key);
  if (it == values_.end() || it->second.isEmpty()) return std::string();
  try {
    return it->second.toString();
  } catch (const Poco::Exception&) {
    return std::string();
  }
}
