/*
 * Creates, detects and drops the suite's tables. Creation cuts the built-in script of the
 * connection's engine into statements and runs them in turn, while dropping goes by the
 * catalogue's list. A table therefore has to be in both: one that only a script has would be
 * created but not dropped.
 */
#include "server/Schema.h"

#include "server/Catalog.h"

#include <QSqlDriver>

namespace server {

// Generated from resources/sql at configure time (SchemaText.cpp.in).
extern const char *const kSchemaSqlite;
extern const char *const kSchemaPg;

// Every engine other than SQLite gets the PostgreSQL script.
QString SchemaText(data::Engine engine)
{
    return QString::fromUtf8(engine == data::Engine::SQLite ? kSchemaSqlite : kSchemaPg);
}

// Works line by line: a statement ends only where a line ends in a semicolon, which is removed.
// The lines "CREATE TABLE T (", "X INT" and ");" give one statement of three lines ending in ")".
// Blank lines and lines starting with "--" are skipped, even inside a statement.
QStringList SplitStatements(const QString &script)
{
    QStringList statements;
    QString current;
    for (const QString &line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current += line.trimmed().chopped(1);
            statements << current;
            current.clear();
        } else {
            current += line.trimmed();
        }
    }
    // A last statement without a semicolon is kept as well.
    if (!current.trimmed().isEmpty())
        statements << current;
    return statements;
}

void CreateSchema(const data::SqlConnection &connection)
{
    const QString operation = QStringLiteral("Creación del esquema");
    data::TransactionScope transaction(connection, operation);
    for (const QString &statement : SplitStatements(SchemaText(connection.GetEngine())))
        data::ExecChecked(connection.Database(), statement, operation);
}

bool HasSchema(const data::SqlConnection &connection)
{
    const QStringList tables = connection.Database().tables();
    for (const QString &t : tables)
        if (t.compare(QLatin1String("GN_EMPRE"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void DropSchema(const data::SqlConnection &connection)
{
    const QString operation = QStringLiteral("Borrado del esquema");
    QStringList present;
    // PostgreSQL reports unquoted names in lower case, so both sides are compared in capitals.
    for (const QString &t : connection.Database().tables())
        present << t.toUpper();
    data::TransactionScope transaction(connection, operation);
    // The catalogue lists referenced tables before the tables that refer
    // to them, so dropping in reverse order never breaks a foreign key.
    const QList<TableDef> &tables = Tables();
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        if (present.contains(it->Name.toUpper()))
            data::ExecChecked(connection.Database(), QStringLiteral("DROP TABLE ") + it->Name,
                              operation);
}

} // namespace server
