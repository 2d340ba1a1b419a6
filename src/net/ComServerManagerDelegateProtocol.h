#pragma once
// The transport's delegate interface. Events reach delegates on the main thread, the most
// recently registered first, until one returns true (consumed). The base does nothing.
#include <cstdint>
#include "net/codec/ABSocketAddress.h"

class JDMsgClass;

class ComServerManagerDelegateProtocol {
 public:
  virtual ~ComServerManagerDelegateProtocol() = default;

  // A request failed (transport code -33xx) or the server replied with an error (8000/8002):
  // command of the failed request, the code, the request's message number. message is the
  // request (transport errors) or the error reply; it may be null.
  virtual bool onComError(JDMsgClass* /*message*/, int /*command*/, int /*code*/, int64_t /*messageNo*/) {
    return false;
  }
  // Progress of a command; no event of the transport raises it.
  virtual bool onComProgress(int /*command*/, int /*value*/) { return false; }
  // A reply arrived: the reply message (header checked, position at the body), its command,
  // the sender and the message number (the request's).
  virtual bool onComSuccess(JDMsgClass* /*message*/, int /*command*/, const ABSocketAddress& /*address*/,
                            int64_t /*messageNo*/) {
    return false;
  }
  // Every part of a request was acknowledged by address.
  virtual bool onComRecvOk(JDMsgClass* /*message*/, int /*command*/, const ABSocketAddress& /*address*/,
                           int64_t /*messageNo*/) {
    return false;
  }
  // A host-check packet arrived from address carrying messageNo.
  virtual bool onComCheck(const ABSocketAddress& /*address*/, int64_t /*messageNo*/) { return false; }
};
