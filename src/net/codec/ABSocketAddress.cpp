/*
 * Formats an endpoint for logs; one left at its defaults prints ":0".
 */
#include "net/codec/ABSocketAddress.h"

std::string ABSocketAddress::ToString() const { return host + ":" + std::to_string(port); }
