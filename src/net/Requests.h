#pragma once
// The shared request builders: account, login, configuration, notices, logout and the empty
// requests of start-up. Each Make* function builds the message (body fields in their fixed
// order, header made) without sending it; each Send* function builds and hands the message to
// the transport with its destination and resend limit. Main thread.
//
// The device block the login and registration requests carry (net/wire/DeviceBlock.h) is
// read from the device at the moment of building.
#include <cstdint>
#include <optional>
#include <string>
#include "net/codec/ABSocketAddress.h"
#include "net/codec/JDMsgClass.h"
#include "net/codec/ProtocolNumbers.h"
#include "net/wire/ReadReply.h"
#include "net/wire/DeviceBlock.h"
#include "net/wire/WireReader.h"

// Command numbers of the requests built here (and of every other request).
namespace RequestCommand = varnok::net::Command;

// The phone type of the device block: always 0.
int GetPhonetype();
// The device's country code cut to its first 2 characters; "kr" when the device has none.
std::string GetDeviceCountryCode();
// The device block as the device gives it now: that country, deviceName (where the request
// carries one), operator, language, AppUserInfo::EMail, store type, OS version, phone type.
varnok::wire::DeviceBlock GetDeviceBlock(const std::string& deviceName = {});

// A request of body (a wire type) under command, kept or not.
template <class Body>
JDMsgPtr MakeRequest(const Body& body, uint16_t command = Body::kCommand, bool keep = true) {
  JDMsgPtr m(JDMsgClass::create());
  body.Write(*m);
  m->MakeHeader(command, keep);
  return m;
}

// Replies are read by the wire module's ReadReply (net/wire/ReadReply.h).
using varnok::wire::LogRefusedReply;
using varnok::wire::ReadReply;

// An empty-bodied request; keep as given.
JDMsgPtr MakeEmptyRequest(uint16_t command, bool keep);
// 1340 (ordinary edition) or 1342 (academy edition), kept. Academy: the name and password
// given, the name again as device name. Ordinary: the device identifier as login and device
// name, its password digest as password. None when name is empty.
JDMsgPtr MakeLoginMsg(const std::string& name, const std::string& password, uint32_t userNo);
// 1320, kept: name, password, country, device identifier, operator, language, e-mail, store
// type, OS version, phone type.
JDMsgPtr MakeUserRegMsg(const std::string& name, const std::string& password,
                        const std::string& deviceId);
// 1370 or 11072, kept: the user number.
JDMsgPtr MakeUserNoRequest(uint16_t command, uint32_t userNo);
// 6000 (kept) or 6004 (not kept): LoginKey, user number, configuration byte, flag nation,
// language; LoginKey and user number from the logged-in user.
JDMsgPtr MakeConfigMsg(uint16_t command, uint8_t configByte, const std::string& flagNation,
                       const std::string& language);
// 1314, kept: the user number.
JDMsgPtr MakeLogoutMsg(uint32_t userNo);

// 1000 to address (the router address), 10 resends.
void SendGetServerMsg(const ABSocketAddress& address);
// 6300 to address (the service address), 10 resends.
void SendServiceStopInfoReq(const ABSocketAddress& address);
// 1004 to the server socket, 10 resends.
void SendReqSeverInfoMsg();
// 1100 to the server socket, 10 resends.
void SendReqSystemSettingDate();
// 1216 to the server socket, 10 resends.
void SendSystemCodeMsg();
// 1032 to the server socket, 5 resends.
void SendUpdateAPKInfoMsg();
// The login (MakeLoginMsg) to the server socket, 10 resends; false and nothing sent when
// name is empty.
bool SendLoginMsg(const std::string& name, const std::string& password, uint32_t userNo);
// The registration (MakeUserRegMsg) to main-server list entry 0, 5 resends; false and nothing
// sent while the main-server list is empty.
bool SendUserRegMsg(const std::string& name, const std::string& password, const std::string& deviceId);
// Registers the device itself: its identifier as name and device identifier, the digest held
// in AppUserInfo::Password as password (the digest its logins send while none is held).
bool SendUserRegMsg();
// 1370 with userNo to the server socket, 10 resends.
void SendUserInfo2(uint32_t userNo);
// 11072 with the user's number to the server socket, 10 resends (the reply is the notices).
void SendOfficialViewReq();
// 1502, not kept, to main-server list entry 0, 3 resends; false while the list is empty.
bool SendUserLoginCountMsg();
// 6000 to the server socket, 5 resends.
void SendConfigSetMsg(uint8_t configByte, const std::string& flagNation, const std::string& language);
// 6004, not kept, to address, 5 resends.
void SendConfigChangedMsg(const ABSocketAddress& address, uint8_t configByte,
                          const std::string& flagNation, const std::string& language);
// One 1314 per main-server group, each to that group's next endpoint, 3 resends. Returns the
// number of messages handed to the transport.
int SendLogoutMsg();
