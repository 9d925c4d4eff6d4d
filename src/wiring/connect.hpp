#pragma once
// The process-wide database handle and its set-up from the environment.
#include <memory>
#include <string>

#include "platform/db/db.hpp"

namespace app {

// Set once by Connect() before the server starts; only read afterwards.
extern std::unique_ptr<platform::db::Db> DB;

// Reads the database settings, opens and tests a connection and applies the pool settings.
// Any failure ends the process.
void Connect();

// The number of database connections (and handler threads) the service uses.
int PoolSize();

// The variable's value; ends the process when it is unset or empty.
std::string mustEnv(const char* name);

}  // namespace app
