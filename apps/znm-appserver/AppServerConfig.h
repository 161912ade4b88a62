#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/RemoteService.h"

#include <QString>
#include <chrono>

namespace znmappserver {

// Everything znm-appserver runs with, read from its settings file.
struct AppServerConfig
{
    remote::ServerSettings Server;
    remote::ServiceOptions Service;
    data::ConnectionParams Database; // no user: each session logs in as its own
    std::chrono::seconds ShutdownGrace{60};
    QString LogFile; // empty: standard error
};

// Reads the settings file (sections [Server], [Database], [Limits], [Log];
// resources/znm-appserver.ini shows each key). Raises rtl::Exception with
// a message naming the file and the key for a missing file, a number that
// does not read, or a database this service does not serve: it serves
// PostgreSQL only, SQLite being the embedded, in-process engine.
AppServerConfig ReadConfig(const QString &file);

} // namespace znmappserver
