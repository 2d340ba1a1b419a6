/*
 * Loads the territory library, passes it a board, then reads the totals, reporting each failure as
 * 0. The two library calls belong together: PB_EnumTerritory takes no board, so its totals come
 * from what PB_GetTerritory left inside the library. The handle must therefore stay open across
 * both.
 */
#include "strength/PositionJudge.h"

#include <dlfcn.h>

#include <string>

#include "device/DeviceServices.h"
#include "platform/core/Log.h"

namespace {

using GetTerritoryFn = int (*)(int, int, unsigned char*);
using EnumTerritoryFn = void (*)(short*, short*);

const char* LoaderError() {
  const char* e = dlerror();
  return e ? e : "unknown";
}

// Closes the library on every way out.
struct Library {
  void* handle = nullptr;
  ~Library() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

int PositionJudge(int size, int handicap, unsigned char* board, short* black, short* white) {
  // Reading dlerror clears it, so the later checks do not pick up an error left from before this
  // call.
  dlerror();
  const std::string path = getMyPackageDataPath() + "/lib/libubterritory.so";
  // Being a local, it is destroyed on each return, after which neither function pointer may be
  // called.
  Library lib;
  lib.handle = dlopen(path.c_str(), RTLD_LAZY);
  if (!lib.handle) {
    VLOG("[PositionalJudgement] dlsym error %s", LoaderError());
    return 0;
  }
  auto getTerritory = reinterpret_cast<GetTerritoryFn>(dlsym(lib.handle, "PB_GetTerritory"));
  if (!getTerritory) {
    VLOG("[PositionalJudgement] dlsym error %s", LoaderError());
    return 0;
  }
  int counted = 0;
  // An exception from the library ends here as result 0, so callers need to test only the return
  // value.
  try {
    counted = getTerritory(size, handicap, board);
  } catch (...) {
    VLOG("[PositionalJudgement] Calc Engine Exception. line[%d] handicap[%d]", size, handicap);
    return 0;
  }
  if (const char* e = dlerror()) {
    VLOG("[PositionalJudgement] SA_PB_PositionalJudgement error %s", e);
    return 0;
  }
  // A refused board is left as it was; counting it would report stones as points and the
  // previous board's totals as this one's.
  if (counted == 0) {
    VLOG("[PositionalJudgement] SA_PB_PositionalJudgement error board refused, line[%d]", size);
    return 0;
  }
  auto enumTerritory = reinterpret_cast<EnumTerritoryFn>(dlsym(lib.handle, "PB_EnumTerritory"));
  if (!enumTerritory) {
    VLOG("[PositionalJudgement] dlsym error %s", LoaderError());
    return 0;
  }
  try {
    enumTerritory(black, white);
  } catch (...) {
    VLOG("[PositionalJudgement] Calc Engine Exception. line[%d] handicap[%d]", size, handicap);
    return 0;
  }
  if (const char* e = dlerror()) {
    VLOG("[PositionalJudgement] SA_PB_PositionalJudgement error %s", e);
    return 0;
  }
  return 1;
}
