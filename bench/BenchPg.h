#pragma once

#include "platform/data/ConnectionParams.h"

#include <optional>

// The PostgreSQL server a benchmark measures on, found the same way by
// every benchmark: the one ZNM_PG_HOST, ZNM_PG_PORT and ZNM_PG_USER name
// (password ZNM_DB_PASSWORD); else the test fixture's, which
// <build>/pg/cluster.env describes; else a throwaway cluster that the
// program starts in <build>/bench-pg-<program> with the fixture's script
// (tests/fixtures/pg/pg_cluster.sh) and stops when it ends. The script's
// output goes to standard error: standard output carries the results.
namespace benchpg {

// The server, without a database; nullopt when none could be found or
// started, with the reason on standard error. Started once per program.
std::optional<data::ConnectionParams> Server(const char *program);

} // namespace benchpg
