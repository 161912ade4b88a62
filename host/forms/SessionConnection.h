#pragma once

#include "platform/data/ConnectionParams.h"

// The database of the session that the host passed at load, read from the
// session globals: the protocol (gStProtocolo) is the driver id ("SQLite",
// "PG"), the connection alias (gStAliasCnx) the database (SQLite file path,
// PostgreSQL database name), the server (gStParSrv) the PostgreSQL host or
// socket directory, with an optional ":port" suffix of decimal digits, and
// user and password gStParUsu and gStParPas. A suffix that is not all
// digits stays part of the server text.
data::ConnectionParams SessionConnectionParams();
