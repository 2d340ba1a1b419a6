#pragma once
// A server message: a 38-byte header (length, version, keyed digest, command, message number)
// and a body of typed big-endian fields written and read strictly in order.
//
// Header layout (big-endian): 0 length (int32, header included), 4 version (int32),
// 8 digest (20 bytes, HMAC-SHA1 of body + message number LSB first), 28 command (uint16),
// 30 message number (int64), 38 body.
//
// A message is touched by one thread at a time. Reads that would pass the end of the message
// yield zero or an absent value, read nothing and set Status to ErrReadPastEnd.
#include <Poco/AutoPtr.h>
#include <Poco/RefCountedObject.h>
#include <atomic>
#include <cstdint>
#include <string>
#include "net/codec/ABSocketAddress.h"
#include "net/codec/StrBuffer.h"
#include "net/codec/ByteBuffer.h"

class JDMsgClass : public Poco::RefCountedObject {
 public:
  static constexpr int HeaderSize = 38;
  static constexpr int MaxTextLength = 32767;

  // Status codes.
  static constexpr int StatusOk = 1;
  static constexpr int ErrDigest = -10050;       // digest does not match body and number
  static constexpr int ErrAlloc = -10099;        // the buffer could not be (re)allocated
  static constexpr int ErrLengthField = -10100;  // length field differs from the bytes held
  static constexpr int ErrTooShort = -10101;     // shorter than a header
  static constexpr int ErrReadPastEnd = -10102;  // a read would pass the end of the message
  static constexpr int ErrTextTooLong = -10103;  // a pushed text or buffer exceeds 32767 bytes

  // Version written by MakeHeader (10).
  static int MainMsgVersion;
  // Last message number handed out by GetNewMsgNo (main thread).
  static int64_t StaticMsgNo;

  // An empty message with a 512-byte buffer, position 38; count starts at 1.
  static JDMsgClass* create();
  // An empty message with a buffer of n + 38 bytes.
  static JDMsgClass* create(int n);
  // Wraps received bytes (Length := buffer length, position 0; the message takes its own
  // reference) and remembers the sender. Call ParseHeader() next.
  static JDMsgClass* create(ByteBuffer* buffer, const ABSocketAddress& address);

  // Rewinds to an empty body: position and length 38, status 1.
  void Init();

  // Body writers. Each integer push takes a byte-order flag; the protocol only uses network
  // order (true). A push that does not fit grows the buffer to the need plus 512 bytes.
  // Returns false when nothing was written (allocation failure or text too long).
  bool push(int8_t v, bool networkOrder = true);
  bool push(uint8_t v, bool networkOrder = true);
  bool push(int16_t v, bool networkOrder = true);
  bool push(uint16_t v, bool networkOrder = true);
  bool push(int32_t v, bool networkOrder = true);
  bool push(uint32_t v, bool networkOrder = true);
  bool push(int64_t v, bool networkOrder = true);
  // A text: 16-bit length then the bytes, no terminator. Over 32767 bytes: refused, status
  // ErrTextTooLong, nothing written.
  bool push(const std::string& text);
  // A zero-terminated text; nullptr is an absent text (length 0).
  bool push(const char* text);
  // A buffer field: 16-bit length then the bytes (same limit as texts).
  bool pushbuf(const void* bytes, int n);

  // Header writers; call after the last body push (the position becomes the total length).
  // MakeHeader(command) keeps the request after its OK when the previously held command is
  // even (a new message holds 0); the keep forms set the flag explicitly.
  void MakeHeader(uint16_t command);
  void MakeHeader(uint16_t command, bool keep);
  void MakeHeader(uint16_t command, int64_t messageNo);
  void MakeHeader(uint16_t command, int64_t messageNo, bool keep);

  // Body readers (network order). Past the end: 0 / absent and Status = ErrReadPastEnd.
  int8_t pop8();
  uint8_t popu8();
  int16_t pop16();
  uint16_t popu16();
  int32_t pop32();
  uint32_t popu32();
  int64_t pop64();
  // A text field; absent for a length of 0 or below (nothing after the length is consumed).
  StrBufferPtr popjdptr();
  // A buffer field; absent for a length of 0 or below.
  ByteBufferPtr popbuf();
  // Reader forms with a byte-order flag; return false (value 0) when past the end.
  bool pop(int8_t* v, bool networkOrder = true);
  bool pop(uint8_t* v, bool networkOrder = true);
  bool pop(int16_t* v, bool networkOrder = true);
  bool pop(uint16_t* v, bool networkOrder = true);
  bool pop(int32_t* v, bool networkOrder = true);
  bool pop(uint32_t* v, bool networkOrder = true);
  bool pop(int64_t* v, bool networkOrder = true);

  // Parses and checks the header of a message whose bytes and Length are set; sets Status
  // (1, ErrTooShort, ErrLengthField or ErrDigest) and leaves the position at 38.
  void ParseHeader();
  // True when the first 38 bytes of both messages are equal.
  bool CheckSameMsg(const JDMsgClass* other) const;
  // The next message number: the local time stamp, or the last number + 1 if not greater.
  static int64_t GetNewMsgNo();

  // Writes the message bytes to the named file of the writable directory; true on success.
  bool WriteMsgClass(const std::string& name) const;
  // Reads the whole file into the message and parses its header. Returns the file size, or 0
  // when the file is missing, empty, or its header or digest does not check out (the message
  // is then left empty; Status tells a damaged file from a missing one).
  int ReadMsgClass(const std::string& name);

  // Bytes [0, Length) of the message, or nullptr without a buffer.
  const uint8_t* Bytes() const { return Buffer ? Buffer->data : nullptr; }
  // Bytes left to read after the position.
  int Remaining() const { return Length - Position; }

  int32_t Version = 0;
  uint16_t Command = 0;
  int64_t MsgNo = 0;
  int Status = StatusOk;
  ByteBufferPtr Buffer;
  int Length = HeaderSize;
  int Position = HeaderSize;
  std::string SenderHost;
  uint16_t SenderPort = 0;
  bool Grown = false;
  bool Keep = false;  // transport keeps the request after its OK until the reply (not on the wire)

  // Messages alive in the process (leak checks and tests).
  static int LiveCount() { return live_.load(); }

 protected:
  JDMsgClass();
  ~JDMsgClass() override;

 private:
  bool Reserve(int extra);
  bool PushRaw(uint64_t v, int width, bool networkOrder);
  bool PopRaw(uint64_t& v, int width, bool networkOrder);
  bool PushField(const void* bytes, int n);
  void WriteHeader();

  static std::atomic<int> live_;
};

using JDMsgPtr = Poco::AutoPtr<JDMsgClass>;

// Pure header check over raw message bytes (no object): the JDMsgClass status it would get.
int CheckMsgHeader(const uint8_t* bytes, int length);
