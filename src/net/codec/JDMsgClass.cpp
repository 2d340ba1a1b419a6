/*
 * Builds, parses, numbers and stores messages held in one growing byte buffer. For writing, create
 * leaves Position after the header, pushes append fields, and MakeHeader then fixes the length,
 * stamps the header and rewinds Position to the body. For reading, a received buffer is wrapped,
 * ParseHeader checks it and moves to the body, and pops advance towards Length. Failures are
 * recorded in Status, so a caller can run several steps and inspect it afterwards.
 */
#include "net/codec/JDMsgClass.h"

#include <cstring>
#include <new>

#include "net/codec/MsgDigest.h"
#include "platform/core/Log.h"
#include "platform/core/Clock.h"
#include "net/codec/LocalFiles.h"

int JDMsgClass::MainMsgVersion = 10;
// The last number handed out, shared by all messages; GetNewMsgNo only ever raises it.
int64_t JDMsgClass::StaticMsgNo = 0;
std::atomic<int> JDMsgClass::live_{0};

namespace {

// Total size of a default message's buffer, and the spare room added whenever a buffer grows.
constexpr int kGrowStep = 512;

// Writes the lowest byte last: 0x1234 with width 2 becomes 12 34. Bits above the width are
// dropped.
void PutBE(uint8_t* p, uint64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

// The result is not sign-extended; callers cast it to the field's type to get negative values
// back.
uint64_t GetBE(const uint8_t* p, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

// Reverses the low width bytes, so 0x1234 with width 2 becomes 0x3412; this turns big-endian
// storage into little-endian.
uint64_t SwapWidth(uint64_t v, int width) {
  uint64_t out = 0;
  for (int i = 0; i < width; ++i) {
    out = (out << 8) | (v & 0xFF);
    v >>= 8;
  }
  return out;
}

}  // namespace

JDMsgClass::JDMsgClass() { ++live_; }
JDMsgClass::~JDMsgClass() { --live_; }

JDMsgClass* JDMsgClass::create() { return create(kGrowStep - HeaderSize); }

// n is the room for the body; the header is added to it. If the buffer cannot be allocated, the
// message is still returned, with ErrAlloc and no Buffer, and later pushes fail in Reserve.
JDMsgClass* JDMsgClass::create(int n) {
  JDMsgClass* m = new JDMsgClass();
  if (n < 0) n = 0;
  try {
    m->Buffer = ByteBufferPtr(ByteBuffer::create(n + HeaderSize));
    // ByteBuffer does not clear its memory. Only the header is zeroed here; body bytes stay
    // undefined until pushed.
    std::memset(m->Buffer->data, 0, static_cast<size_t>(HeaderSize));
  } catch (const std::bad_alloc&) {
    m->Status = ErrAlloc;
  }
  m->Init();
  if (!m->Buffer) m->Status = ErrAlloc;
  return m;
}

JDMsgClass* JDMsgClass::create(ByteBuffer* buffer, const ABSocketAddress& address) {
  JDMsgClass* m = new JDMsgClass();
  // The second argument makes the pointer take its own reference, so the caller keeps and must
  // still release the one it holds.
  m->Buffer = ByteBufferPtr(buffer, true);
  m->Length = buffer ? buffer->len : 0;
  // Position stays at the very start until ParseHeader moves it to the body, so that call has to
  // come before any pop.
  m->Position = 0;
  m->SenderHost = address.host;
  m->SenderPort = address.port;
  return m;
}

void JDMsgClass::Init() {
  Position = HeaderSize;
  Length = HeaderSize;
  // An allocation failure survives the reset, as the message has no buffer to work with.
  if (Status != ErrAlloc) Status = StatusOk;
}

// Makes room for extra bytes at Position. With 500 bytes used of 512, a request for 20 needs 520,
// so a 1032-byte buffer is allocated and the 500 bytes are copied over.
bool JDMsgClass::Reserve(int extra) {
  if (!Buffer) return false;
  long need = static_cast<long>(Position) + extra;
  if (need <= Buffer->len) return true;
  if (need + kGrowStep > 0x7FFFFFFF) {
    Status = ErrAlloc;
    return false;
  }
  try {
    ByteBufferPtr bigger(ByteBuffer::create(static_cast<int32_t>(need + kGrowStep)));
    std::memcpy(bigger->data, Buffer->data, static_cast<size_t>(Position));
    // Swapped in only after the copy, so a failed allocation leaves the old buffer and its
    // contents in place.
    Buffer = bigger;
    Grown = true;
    return true;
  } catch (const std::bad_alloc&) {
    Status = ErrAlloc;
    return false;
  }
}

bool JDMsgClass::PushRaw(uint64_t v, int width, bool networkOrder) {
  if (!Reserve(width)) return false;
  if (!networkOrder) v = SwapWidth(v, width);
  PutBE(Buffer->data + Position, v, width);
  Position += width;
  return true;
}

// Signed values pass through the unsigned type of their width: -2 as int16_t becomes 0xFFFE and
// goes out in network order as FF FE.
bool JDMsgClass::push(int8_t v, bool n) { return PushRaw(static_cast<uint8_t>(v), 1, n); }
bool JDMsgClass::push(uint8_t v, bool n) { return PushRaw(v, 1, n); }
bool JDMsgClass::push(int16_t v, bool n) { return PushRaw(static_cast<uint16_t>(v), 2, n); }
bool JDMsgClass::push(uint16_t v, bool n) { return PushRaw(v, 2, n); }
bool JDMsgClass::push(int32_t v, bool n) { return PushRaw(static_cast<uint32_t>(v), 4, n); }
bool JDMsgClass::push(uint32_t v, bool n) { return PushRaw(v, 4, n); }
bool JDMsgClass::push(int64_t v, bool n) { return PushRaw(static_cast<uint64_t>(v), 8, n); }

bool JDMsgClass::PushField(const void* bytes, int n) {
  // The 16-bit length cannot describe more; writing it anyway would desynchronise every
  // field after it.
  if (n < 0 || n > MaxTextLength) {
    Status = ErrTextTooLong;
    VLOG("field of %d bytes refused", n);
    return false;
  }
  // Length and bytes are reserved together, so a failure never leaves a length without its
  // content. "abc" is written as 00 03 61 62 63 and moves Position by 5.
  if (!Reserve(2 + n)) return false;
  PutBE(Buffer->data + Position, static_cast<uint16_t>(n), 2);
  if (n > 0) std::memcpy(Buffer->data + Position + 2, bytes, static_cast<size_t>(n));
  Position += 2 + n;
  return true;
}

bool JDMsgClass::push(const std::string& text) {
  // Compared as size_t before the cast to int, which could otherwise turn a huge size into a small
  // or negative one.
  if (text.size() > static_cast<size_t>(MaxTextLength)) {
    Status = ErrTextTooLong;
    VLOG("text of %zu bytes refused", text.size());
    return false;
  }
  return PushField(text.data(), static_cast<int>(text.size()));
}

bool JDMsgClass::push(const char* text) {
  // A null text still writes a zero length, which keeps the following fields at their expected
  // places.
  if (!text) return PushField(nullptr, 0);
  return push(std::string(text));
}

bool JDMsgClass::pushbuf(const void* bytes, int n) {
  if (!bytes) n = 0;
  return PushField(bytes, n);
}

void JDMsgClass::MakeHeader(uint16_t command) { MakeHeader(command, GetNewMsgNo(), (Command % 2) == 0); }
void JDMsgClass::MakeHeader(uint16_t command, bool keep) { MakeHeader(command, GetNewMsgNo(), keep); }
void JDMsgClass::MakeHeader(uint16_t command, int64_t messageNo) {
  MakeHeader(command, messageNo, (Command % 2) == 0);
}

// Call this after the last push: it takes the length from Position and then rewinds, so a later
// push would overwrite the start of the body. Without a buffer only Keep is recorded.
void JDMsgClass::MakeHeader(uint16_t command, int64_t messageNo, bool keep) {
  Keep = keep;
  if (!Buffer) return;
  Version = MainMsgVersion;
  Command = command;
  MsgNo = messageNo;
  Length = Position;
  WriteHeader();
  Position = HeaderSize;
}

// Lays out length at byte 0, version at 4, digest at 8, command at 28 and message number at 30,
// ending at byte 38. The digest is computed from the body and MsgNo, so both must be final by now.
void JDMsgClass::WriteHeader() {
  uint8_t* p = Buffer->data;
  uint8_t digest[varnok::net::kDigestSize];
  varnok::net::ComputeMsgDigest(p + HeaderSize, static_cast<size_t>(Length - HeaderSize), MsgNo, digest);
  PutBE(p, static_cast<uint32_t>(Length), 4);
  PutBE(p + 4, static_cast<uint32_t>(Version), 4);
  std::memcpy(p + 8, digest, sizeof digest);
  PutBE(p + 28, Command, 2);
  PutBE(p + 30, static_cast<uint64_t>(MsgNo), 8);
}

bool JDMsgClass::PopRaw(uint64_t& v, int width, bool networkOrder) {
  // Cleared first, so a failed read yields 0; Position then stays where it was.
  v = 0;
  if (!Buffer || Position < 0 || Length > Buffer->len || Length - Position < width) {
    Status = ErrReadPastEnd;
    return false;
  }
  v = GetBE(Buffer->data + Position, width);
  if (!networkOrder) v = SwapWidth(v, width);
  Position += width;
  return true;
}

// These return 0 on failure, so only Status tells a missing field from a real zero.
int8_t JDMsgClass::pop8() { int8_t v; pop(&v); return v; }
uint8_t JDMsgClass::popu8() { uint8_t v; pop(&v); return v; }
int16_t JDMsgClass::pop16() { int16_t v; pop(&v); return v; }
uint16_t JDMsgClass::popu16() { uint16_t v; pop(&v); return v; }
int32_t JDMsgClass::pop32() { int32_t v; pop(&v); return v; }
uint32_t JDMsgClass::popu32() { uint32_t v; pop(&v); return v; }
int64_t JDMsgClass::pop64() { int64_t v; pop(&v); return v; }

// Generates one pop per integer type. The target is assigned even when the read fails, which is
// what lets the helpers above leave their local uninitialised.
#define VARNOK_POP(T, W)                             \
  bool JDMsgClass::pop(T* v, bool networkOrder) {   \
    uint64_t raw;                                    \
    bool ok = PopRaw(raw, W, networkOrder);          \
    *v = static_cast<T>(raw);                        \
    return ok;                                       \
  }
VARNOK_POP(int8_t, 1)
VARNOK_POP(uint8_t, 1)
VARNOK_POP(int16_t, 2)
VARNOK_POP(uint16_t, 2)
VARNOK_POP(int32_t, 4)
VARNOK_POP(uint32_t, 4)
VARNOK_POP(int64_t, 8)
#undef VARNOK_POP

StrBufferPtr JDMsgClass::popjdptr() {
  int16_t n = 0;
  if (!pop(&n)) return StrBufferPtr();
  // A zero length gives an empty pointer but leaves Status alone, unlike a failed read.
  if (n <= 0) return StrBufferPtr();
  if (Remaining() < n) {
    Status = ErrReadPastEnd;
    // Skips to the end, so that later pops fail too instead of reading the damaged field's bytes
    // as the next values.
    Position = Length;
    return StrBufferPtr();
  }
  StrBufferPtr s(StrBuffer::create(Buffer->data + Position, n));
  Position += n;
  return s;
}

ByteBufferPtr JDMsgClass::popbuf() {
  int16_t n = 0;
  if (!pop(&n)) return ByteBufferPtr();
  if (n <= 0) return ByteBufferPtr();
  if (Remaining() < n) {
    Status = ErrReadPastEnd;
    Position = Length;
    return ByteBufferPtr();
  }
  // The bytes are copied, so the result stays valid after the message is gone.
  ByteBufferPtr b = ByteBuffer::copyOf(Buffer->data + Position, n);
  Position += n;
  return b;
}

int CheckMsgHeader(const uint8_t* bytes, int length) {
  // The size is checked first because the reads below reach through the whole header.
  if (!bytes || length <= JDMsgClass::HeaderSize - 1) return JDMsgClass::ErrTooShort;
  // The match must be exact: a message with bytes missing or bytes left over is refused before any
  // digest is computed.
  if (static_cast<int32_t>(GetBE(bytes, 4)) != length) return JDMsgClass::ErrLengthField;
  int64_t msgNo = static_cast<int64_t>(GetBE(bytes + 30, 8));
  uint8_t digest[varnok::net::kDigestSize];
  varnok::net::ComputeMsgDigest(bytes + JDMsgClass::HeaderSize,
                                static_cast<size_t>(length - JDMsgClass::HeaderSize), msgNo, digest);
  if (!varnok::net::DigestEquals(digest, bytes + 8)) return JDMsgClass::ErrDigest;
  return JDMsgClass::StatusOk;
}

void JDMsgClass::ParseHeader() {
  Status = StatusOk;
  if (!Buffer || Length > Buffer->len) {
    // A length beyond the bytes held can only come from a caller's mistake; treat the
    // message as short rather than read outside the buffer.
    Status = ErrTooShort;
    return;
  }
  Status = CheckMsgHeader(Buffer->data, Length);
  // A digest mismatch does not stop here: the fields are filled in and Position moves to the body,
  // but Status keeps ErrDigest. Callers must therefore check Status before they use the content.
  if (Status == ErrTooShort || Status == ErrLengthField) return;
  const uint8_t* p = Buffer->data;
  Version = static_cast<int32_t>(GetBE(p + 4, 4));
  Command = static_cast<uint16_t>(GetBE(p + 28, 2));
  MsgNo = static_cast<int64_t>(GetBE(p + 30, 8));
  Position = HeaderSize;
}

// Compares headers only. Number and digest are part of them, so another copy of one message
// matches, while a message rebuilt with the same body has a new number and does not. Both need a
// finished header, since create leaves zeros there.
bool JDMsgClass::CheckSameMsg(const JDMsgClass* other) const {
  if (!other || !Buffer || !other->Buffer) return false;
  if (Buffer->len < HeaderSize || other->Buffer->len < HeaderSize) return false;
  return std::memcmp(Buffer->data, other->Buffer->data, HeaderSize) == 0;
}

int64_t JDMsgClass::GetNewMsgNo() {
  int64_t now = varnok::platform::LocalWallMicros();
  // Keeps numbers strictly rising when the clock stands still or steps back: after 1000, a clock
  // reading of 1000 gives 1001, a reading of 990 gives 1002, and 1500 gives 1500.
  if (now > StaticMsgNo) {
    StaticMsgNo = now;
  } else {
    ++StaticMsgNo;
  }
  return StaticMsgNo;
}

// The header must have been made first, because Length does not count pushed fields until
// MakeHeader sets it.
bool JDMsgClass::WriteMsgClass(const std::string& name) const {
  if (!Buffer || Length <= 0 || Length > Buffer->len) return false;
  // Only the message's own bytes go to the file, not the unused tail of the buffer.
  ByteBufferPtr bytes = ByteBuffer::copyOf(Buffer->data, Length);
  return WriteBinFile(name, bytes.get());
}

int JDMsgClass::ReadMsgClass(const std::string& name) {
  ByteBufferPtr bytes = ReadBinFromFile(name);
  // A missing or empty file returns before anything is touched, so the message and its Status stay
  // as they were.
  if (!bytes || bytes->len <= 0) return 0;
  ByteBufferPtr previous = Buffer;
  Buffer = bytes;
  Length = bytes->len;
  Position = 0;
  ParseHeader();
  if (Status != StatusOk) {
    // Unreadable counts as missing: the message stays empty, with the status saying why.
    VLOG("cached file %s unreadable, status %d", name.c_str(), Status);
    // The old buffer comes back as storage only: Length and Position return to the end of the
    // header, so a body it held no longer counts.
    Buffer = previous;
    Length = HeaderSize;
    Position = HeaderSize;
    Version = 0;
    Command = 0;
    MsgNo = 0;
    return 0;
  }
  // On success Position already stands at the body, ready for the pops.
  return Length;
}
