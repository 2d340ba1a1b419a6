/*
 * Logs a refused reply as one line with its name, command number and reason.
 */
#include "net/wire/ReadReply.h"

#include "platform/core/Log.h"

namespace varnok::wire {

void LogRefusedReply(const char* what, int command, const std::string& why) {
  VLOG("%s (%d) refused: %s", what, command, why.c_str());
}

}  // namespace varnok::wire
