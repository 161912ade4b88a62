#pragma once

#include <QString>
#include <QStringList>

// The statements of the error log that are built in code rather than
// declared: the append and insert statements, whose lines depend on the
// driver of the run's connection, and the three deletions sent to the
// application server. Driver ids are compared exactly.
namespace errorlog {

// Appends a CR LF line to every GN_DLOGE row of a run: "MSSQL" concatenates
// with + and CHAR, any other driver with || and CHR.
QStringList AppendStatement(const QString &driverName);
// Inserts a run's first GN_DLOGE row: only "ORA" names RMT_ERRO, which the
// library fills with 0; every other driver lets the database generate it.
QStringList InsertStatement(const QString &driverName);

// For EjecutarSQL, each one line: the run's detail lines, its header, and
// its process-registry row (server/CleanupStatements.h, shared with the
// server that allows exactly these).
QString DeleteDetailStatement();
QString DeleteHeaderStatement();
QString DeleteProcessStatement();

} // namespace errorlog
