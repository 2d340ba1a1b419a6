#pragma once
// The storage backend a configuration names: the SQLite file or the PostgreSQL database.
#include <memory>

#include "server/ServerConfig.h"
#include "server/SqliteStorage.h"

namespace varnok::server {

// Opens (and migrates) the configured database; throws StorageError when it is unusable.
std::unique_ptr<SqlStorage> OpenStorage(const ServerConfig& config);

}  // namespace varnok::server
