#include "strength/TestElapsed.h"

#include <string>

#include "platform/core/KeyValueStore.h"

namespace strength {
namespace {

std::string Key(const BTestOwner& who) {
  return "BTestElapsed." + std::to_string(who.owner) + "." + std::to_string(who.groupKey) + "." +
         std::to_string(who.studentNo);
}

// A test is played for minutes; a day bounds anything the store could hold by mistake.
constexpr int kMaxSeconds = 24 * 3600;

}  // namespace

int KeptElapsed(const BTestOwner& who) {
  const int s = varnok::platform::KeyValueStore::Shared().GetInt(Key(who), 0);
  return s > 0 && s <= kMaxSeconds ? s : 0;
}

void KeepElapsed(const BTestOwner& who, int seconds) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  if (store.GetInt(Key(who), 0) == seconds) return;
  store.SetInt(Key(who), seconds);
}

void ForgetElapsed(const BTestOwner& who) {
  auto& store = varnok::platform::KeyValueStore::Shared();
  if (store.Has(Key(who)) && store.GetInt(Key(who), 0) != 0) store.SetInt(Key(who), 0);
}

}  // namespace strength
