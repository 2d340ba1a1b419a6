/*
 * Picks the storage class by the backend's name: postgresql opens PostgresStorage, and any other
 * name falls to SQLite.
 */
#include "server/OpenStorage.h"

namespace varnok::server {

std::unique_ptr<SqlStorage> OpenStorage(const ServerConfig& config) {
  if (config.storageBackend == "postgresql") {
    return std::make_unique<PostgresStorage>(config.postgresConnection);
  }
  return std::make_unique<SqliteStorage>(config.databasePath, config.sqliteBusyMillis);
}

}  // namespace varnok::server
