// Fuzzes CommandTable with every command's body on a fresh database: each input starts empty,
// with one registered manager logged in, then runs records [command][flags][length][body]:
// the command byte picks a served command; flags bit 0 puts the manager's login key and user
// number before the body, bit 1 only the user number, bit 2 sends from a stranger's address,
// bit 3 reuses the previous message number. A request must end in a reply or none, never a
// crash, and the database must stay consistent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ServerFuzzSupport.h"
#include "net/codec/MsgDigest.h"
#include "net/codec/ProtocolNumbers.h"

namespace Command = varnok::net::Command;
using varnok::server::ClientAddress;

namespace {

const std::vector<uint16_t>& Served() {
  static const std::vector<uint16_t> all = {
      Command::ServiceStopInfo, Command::GetServer,      Command::ReqServerInfo,  Command::UpdateApkInfo,
      Command::ReqSystemSettingDate, Command::SystemCode, Command::OfficialList, Command::OfficialView,
      Command::Register,        Command::PasswordChange, Command::EmailChange,    Command::EmailQuery,
      Command::LostPassword,    Command::Logout,         Command::UserReg,        Command::Login,
      Command::LoginEdu,        Command::UserInfo2,      Command::UserLoginCount, Command::RegisterCheck,
      Command::ConfigSet,       Command::ConfigChanged,  Command::PushRegister,   Command::SettingsScreen,
      Command::GroupList,       Command::GroupSave,      Command::GroupDelete,    Command::TestRequest,
      Command::TestPrice,       Command::GroupHistory,   Command::GroupStatus,    Command::StudentList,
      Command::StudentSave,     Command::TestHistory,    Command::AddBoard,       Command::TestStart,
      Command::AddBoards,       Command::AllBoards,      Command::BoardData,
  };
  return all;
}

JDMsgPtr Run(serverfuzz::Server& s, JDMsgClass& m, const ClientAddress& from) {
  ByteBufferPtr bytes = ByteBuffer::copyOf(m.Bytes(), m.Length);
  JDMsgPtr in(JDMsgClass::create(bytes.get(), ABSocketAddress(from.host, from.port)));
  in->ParseHeader();
  varnok::server::Outcome out = s.table->Handle(*in, from, 3);
  return out.reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  serverfuzz::Server& s = serverfuzz::Fresh();
  const ClientAddress manager{"127.0.0.1", 40001}, stranger{"10.9.9.9", 40002};
  int64_t msgNo = s.clock->NowMicros();

  // One manager, registered and logged in at `manager`.
  JDMsgPtr check(JDMsgClass::create());
  check->push(std::string("Kim"));
  check->push(static_cast<int32_t>(900101));
  check->push(std::string("010"));
  check->MakeHeader(Command::RegisterCheck, ++msgNo, true);
  JDMsgPtr key = Run(s, *check, manager);
  netfuzz::Require(key && key->Command == Command::RegisterCheck + 1);
  key->ParseHeader();
  int64_t regKey = key->pop64();
  JDMsgPtr reg2(JDMsgClass::create());
  reg2->push(static_cast<int64_t>(regKey));
  reg2->push(std::string("manager"));
  reg2->push(GetPasswordString("secret1"));
  for (const char* t : {"kr", "op", "ko", "m@example.org"}) reg2->push(std::string(t));
  reg2->push(static_cast<int8_t>(0));
  reg2->push(static_cast<int32_t>(33));
  reg2->push(static_cast<int8_t>(0));
  reg2->MakeHeader(Command::Register, ++msgNo, true);
  JDMsgPtr login = Run(s, *reg2, manager);
  netfuzz::Require(login && login->Command == Command::LoginReply);
  login->ParseHeader();
  const int64_t loginKey = login->pop64();
  const uint32_t userNo = login->popu32();

  size_t at = 0;
  while (at + 4 <= size) {
    const uint16_t command = Served()[data[at] % Served().size()];
    const uint8_t flags = data[at + 1];
    size_t n = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
    at += 4;
    if (n > size - at) n = size - at;
    JDMsgPtr m(JDMsgClass::create(static_cast<int>(n) + 12));
    if (flags & 1) {
      m->push(static_cast<int64_t>(loginKey));
      m->push(userNo);
    } else if (flags & 2) {
      m->push(userNo);
    }
    for (size_t i = 0; i < n; ++i) m->push(static_cast<uint8_t>(data[at + i]));
    at += n;
    if (!(flags & 8)) msgNo += 1000;
    m->MakeHeader(command, msgNo, true);
    Run(s, *m, (flags & 4) ? stranger : manager);
    if (flags & 0x10) s.clock->Advance(61LL * 1000000);
  }
  netfuzz::Require(s.db->IntegrityCheck().empty());
  return 0;
}
