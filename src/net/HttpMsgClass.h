#pragma once
// One request of the HTTP channel and, once answered, its JSON reply read by key.
#include <Poco/AutoPtr.h>
#include <Poco/Dynamic/Var.h>
#include <Poco/RefCountedObject.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

class HttpMsgClass : public Poco::RefCountedObject {
 public:
  // A request: POST of the already form-encoded body to the path. Starts with a count of 1.
  HttpMsgClass(std::string path, std::string body);

  // Stores the reply text, clears the error flag and parses it; the members of the top-level
  // JSON object become the reply members. Anything else (bad JSON, not an object) sets the
  // error flag and logs "JSONException <reason>".
  void SetResultJSon(const std::string& text);

  // The member "cmd" as int (0 when absent, unreadable or on error).
  int GetMsgCommand() const;
  // The member "status" as int (0 when absent, unreadable or on error).
  int GetMsgStatus() const;
  // A member as a signed 32-bit number; 0 when absent, not a number in range, or on error.
  int32_t GetInt32Value(const std::string& key) const;
  // A member as an unsigned 32-bit number; 0 when absent, not a number in range, or on error.
  uint32_t GetUInt32Value(const std::string& key) const;
  // A member as text; empty when absent or on error.
  std::string GetStrValue(const std::string& key) const;

  const std::string& Path() const { return path_; }
  const std::string& Body() const { return body_; }
  // The raw reply text as received.
  const std::string& ResultText() const { return result_; }
  // Whether the request failed on the network or its reply could not be read.
  bool HasError() const { return error_.load(); }
  void SetError(bool error) { error_.store(error); }
  // Whether the reply holds the member.
  bool HasMember(const std::string& key) const;

  // Requests alive in the process (leak checks).
  static int LiveCount() { return live_.load(); }

 protected:
  ~HttpMsgClass() override;

 private:
  std::string path_;
  std::string body_;
  std::string result_;
  std::map<std::string, Poco::Dynamic::Var> values_;
  std::atomic<bool> error_{false};
  static std::atomic<int> live_;
};

using HttpMsgPtr = Poco::AutoPtr<HttpMsgClass>;
