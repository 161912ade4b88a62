// Writes the schema script of each engine, generated from the catalogue,
// for database administrators: schema_sqlite.sql and schema_pg.sql in the
// folder given. A build step; the programs create their tables from the
// catalogue itself.

#include "server/Schema.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    for (const auto &[engine, name] : {std::pair{data::Engine::SQLite, "schema_sqlite.sql"},
                                       std::pair{data::Engine::PG, "schema_pg.sql"}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(server::SchemaText(engine).toUtf8()) < 0) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
