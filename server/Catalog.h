#pragma once

#include "platform/data/Field.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace server {

// The tables of the server's database: the one source of the schema. The
// DDL of each engine is generated from it (Schema.h), and the providers
// declare the same columns to clients, in table order, with the field type
// a client dataset gets (amounts arrive as doubles, date-times as plain
// date-times, CHAR columns as fixed text).
struct ColumnDef
{
    QString Name;
    data::TFieldType Type;
    int Size = 0; // text width; 0 for other types
    bool Required = false;
    int Precision = 0; // NUMERIC(Precision, Scale) of an amount
    int Scale = 0;
    bool Generated = false; // numbered by the database when a row leaves it out
};

struct ForeignKeyDef
{
    QString Name;
    QStringList Columns;
    QString Table; // the table referred to, by its key columns
    QStringList RefColumns;
};

struct TableDef
{
    QString Name; // as the schema writes it
    QList<ColumnDef> Columns;
    QStringList Key;     // the key columns, in key order
    QString Description; // one line for the schema's readers
    QList<ForeignKeyDef> ForeignKeys;

    const ColumnDef *FindColumn(const QString &name) const; // ignoring case
};

// Every table, in the schema's order.
const QList<TableDef> &Tables();
// The table of that name, ignoring case; nullptr when there is none.
const TableDef *FindTable(const QString &name);

// The nine budget tables, in the order the generation processes them. The
// first, NM_PREPA, is the header of a budget (company, year, sequence);
// the others hold its detail rows under the same three key columns.
const QStringList &BudgetTableNames();
// The budget table of that name (exactly one of the nine, ignoring case);
// nullptr for any other name.
const TableDef *FindBudgetTable(const QString &name);

// The audit columns that every row written by the suite carries.
inline const QStringList &AuditColumns()
{
    static const QStringList columns{QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                     QStringLiteral("ACT_ESTA")};
    return columns;
}

} // namespace server
