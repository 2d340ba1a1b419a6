#pragma once
// The start-up load machine: seven steps from the main server's address to the notices. Its
// state lives in AppIni (LoadStep, LoadDone), so it keeps running under the login scene and
// the registration dialog for the steps after a login. A reply is accepted only in its own
// step; anything else is ignored without touching the gauge.
//
//   command                     accepted at   then sends / does                     new step
//   1001 main server address    0             1100                                  1
//   1101 system settings        1             1004, or replays the cached 1005      2
//   1005 server list            2             caches it; 1216, or replays 1217      3
//   1217 system codes           3             caches it; stores the settings date;  4
//                                             the login scene
//   1341 / 1343 login accepted  4             1370 (password digest from memory)    5
//   1371 user details           5             11072                                 6
//   11073 notices               6             LoadDone                              7
//
// The stored "SystemSettingDate" is written only once both cache files hold the replies of
// that date, so an interrupted start never pairs a new date with old lists.
#include <cstdint>
#include <string>

#include "net/codec/JDMsgClass.h"

namespace varnok::scene {
class Node;
class Sprite;
}  // namespace varnok::scene

constexpr int kLoadStepCount = 7;
// The step the machine waits in once the login scene is shown.
constexpr int kLoadStepLogin = 4;
// The cache files of the server list (1005) and the system codes (1217).
extern const char* const kServerListCacheFile;
extern const char* const kSystemCodeCacheFile;

// Runs one reply through the machine (fromNetwork false: a replayed cached reply). The gauge
// (may be null) moves to the new step out of 7. Returns whether the reply was accepted.
bool LoadReceivedOK2(JDMsgClass* message, int command, varnok::scene::Sprite* gauge,
                     varnok::scene::Node* layer, bool fromNetwork);

// Scales the sprite horizontally to step / total over 0.1 s (nothing without a sprite or when
// step > total).
void SetReceviedMsg(int step, int total, varnok::scene::Sprite* sprite);

// The cached reply in the file, header and digest checked; none when the file is missing,
// damaged or holds another command than the one expected.
JDMsgPtr ReadCachedReply(const std::string& name, uint16_t command);

// Puts the machine back to waiting for a login (after a step that followed the login failed):
// LoadStep 4, LoadDone false. Returns true when it was past the login step.
bool ReturnToLoginStep();
