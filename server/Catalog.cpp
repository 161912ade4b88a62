/*
 * Holds the database schema as data: each table's columns with the field types clients see, and
 * its key. Small builder functions describe single columns, BuildTables strings the tables into
 * one list, and Tables() builds that list on first use and hands out the same one from then on.
 * Lookups ignore case, since some tables are spelled in lower case, and return pointers into that
 * list, so callers don't own what they get. The budget tables share their leading columns and key,
 * and FindBudgetTable admits no other table.
 */
#include "server/Catalog.h"

namespace server {

namespace {

using namespace data;

// Column shorthands, named after the SQL types of the schema.
ColumnDef Smallint(const char *name, bool required = true)
{
    // ColumnDef is filled by position (name, type, text width, required), here and in the builders
    // below; a field added among the first four in the header would shift them all.
    return {QString::fromLatin1(name), ftSmallint, 0, required};
}
ColumnDef Integer(const char *name, bool required = true)
{
    return {QString::fromLatin1(name), ftInteger, 0, required};
}
ColumnDef Varchar(const char *name, int size, bool required = true)
{
    return {QString::fromLatin1(name), ftString, size, required};
}
// Differs from Varchar in the field type alone: clients see fixed text, which can come back padded
// to its width with blanks.
ColumnDef Char(const char *name, int size, bool required = true)
{
    return {QString::fromLatin1(name), ftFixedChar, size, required};
}
ColumnDef Numeric(const char *name, bool required = true)
{
    return {QString::fromLatin1(name), ftFloat, 0, required};
}
ColumnDef Timestamp(const char *name, bool required = true)
{
    return {QString::fromLatin1(name), ftDateTime, 0, required};
}
// Takes no `required` argument: long texts, like the pictures of Blob, may be missing from any
// row.
ColumnDef Memo(const char *name)
{
    return {QString::fromLatin1(name), ftMemo, 0, false};
}
ColumnDef Blob(const char *name)
{
    return {QString::fromLatin1(name), ftBlob, 0, false};
}

// The three names repeat AuditColumns() in the header, so a change belongs in both places. None is
// optional: a row needs user, time and state.
QList<ColumnDef> Audit()
{
    return {Varchar("ACT_USUA", 8), Timestamp("ACT_HORA"), Char("ACT_ESTA", 1)};
}

// The same three columns for the tables spelled in lower case, which place them after their own
// columns instead of before.
QList<ColumnDef> AuditLower()
{
    return {Varchar("act_usua", 8), Timestamp("act_hora"), Char("act_esta", 1)};
}

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QString::fromLatin1(n);
    return list;
}

// A budget table: audit columns, the budget's key, then its own columns;
// its key is the budget's key followed by `ownKey`.
TableDef Budget(const char *name, QList<ColumnDef> own, std::initializer_list<const char *> ownKey)
{
    // NM_PREAU, for example, gets six shared columns and then its own four, and the key COD_EMPR,
    // ANO_PRES, SEC_PRES, COD_CCOS, MES_AUME. The own key columns must also appear in `own`, since
    // nothing here checks that a key name is a declared column.
    TableDef t{
        QString::fromLatin1(name),
        Audit() +
            QList<ColumnDef>{Smallint("COD_EMPR"), Smallint("ANO_PRES"), Integer("SEC_PRES")} + own,
        Names({"COD_EMPR", "ANO_PRES", "SEC_PRES"}) + Names(ownKey)};
    return t;
}

QList<TableDef> BuildTables()
{
    // General tables come first, then the budget tables in the order of BudgetTableNames().
    // Tables() exposes this order, and each column list is in the order clients receive it.
    QList<TableDef> t;
    t << TableDef{QStringLiteral("GN_EMPRE"),
                  Audit() + QList<ColumnDef>{Smallint("COD_EMPR"), Varchar("NOM_EMPR", 60),
                                             Varchar("NIT_EMPR", 20), Smallint("PAI_EMPR"),
                                             Varchar("DIR_EMPR", 60, false),
                                             Varchar("TEL_EMPR", 20, false), Blob("BMP_REPO")},
                  Names({"COD_EMPR"})};
    t << TableDef{QStringLiteral("GN_PROGR"),
                  Audit() + QList<ColumnDef>{Char("COD_PROG", 8), Varchar("NOM_PROG", 60),
                                             Char("MOD_PROG", 2), Char("TIP_PROG", 1)},
                  Names({"COD_PROG"})};
    // The key goes beyond the run's four columns with RMT_ERRO and RMT_THRD, so one run can hold
    // many error lines, while GN_LOGPR below has a single row per run.
    t << TableDef{QStringLiteral("GN_DLOGE"),
                  Audit() + QList<ColumnDef>{Smallint("COD_EMPR"), Integer("RMT_LOGP"),
                                             Char("COD_USUA", 8), Char("COD_PROG", 8),
                                             Timestamp("FEC_PROC"), Integer("RMT_ERRO"),
                                             Integer("RMT_THRD"), Memo("TXT_ERRO")},
                  Names({"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "RMT_ERRO", "RMT_THRD"})};
    t << TableDef{QStringLiteral("GN_LOGPR"),
                  Audit() + QList<ColumnDef>{Smallint("COD_EMPR"), Integer("RMT_LOGP"),
                                             Char("COD_USUA", 8), Char("COD_PROG", 8),
                                             Timestamp("FEC_PROC"), Timestamp("HOR_INIC", false),
                                             Timestamp("HOR_FINA", false), Char("EST_PROC", 1)},
                  Names({"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG"})};
    t << TableDef{QStringLiteral("GN_RGPRO"),
                  Audit() + QList<ColumnDef>{Smallint("COD_EMPR"), Integer("RMT_IPRO"),
                                             Char("COD_USUA", 8), Char("COD_PROG", 8),
                                             Timestamp("FEC_PROC"), Timestamp("HOR_INIC", false),
                                             Char("EST_PROC", 1)},
                  Names({"COD_EMPR", "RMT_IPRO", "COD_USUA", "COD_PROG"})};
    // Unlike GN_DLOGE, this table is keyed by company and RMT_FLAG alone, so a flag number cannot
    // be reused by another run of the same company.
    t << TableDef{QStringLiteral("GN_DLOGF"),
                  Audit() + QList<ColumnDef>{Smallint("COD_EMPR"), Integer("RMT_LOGP"),
                                             Char("COD_USUA", 8), Char("COD_PROG", 8),
                                             Timestamp("FEC_PROC"), Integer("RMT_FLAG"),
                                             Memo("TXT_FLAG")},
                  Names({"COD_EMPR", "RMT_FLAG"})};
    // The one table without audit columns: a single row for each company and table name.
    t << TableDef{QStringLiteral("GN_CORMT"),
                  {Smallint("COD_EMPR"), Varchar("NOM_TABL", 30), Integer("RMT_MAXI", false)},
                  Names({"COD_EMPR", "NOM_TABL"})};
    t << TableDef{QStringLiteral("gn_paise"),
                  QList<ColumnDef>{Smallint("cod_pais"), Varchar("nom_pais", 40),
                                   Varchar("abr_pais", 8, false), Integer("ind_pais", false),
                                   Smallint("cod_mone", false)} +
                      AuditLower(),
                  Names({"cod_pais"})};
    // All four codes make the key, so a place code needs to be unique only within the levels above
    // it.
    t << TableDef{QStringLiteral("gn_divip"),
                  QList<ColumnDef>{Smallint("cod_pais"), Smallint("cod_dpto"), Smallint("cod_mpio"),
                                   Smallint("cod_loca"), Varchar("nom_mpio", 30)} +
                      AuditLower(),
                  Names({"cod_pais", "cod_dpto", "cod_mpio", "cod_loca"})};

    // The budget's header has no key columns of its own: the empty list leaves company, year and
    // sequence, which allows one header per budget.
    t << Budget("NM_PREPA",
                {Varchar("DES_PRES", 60), Timestamp("FEC_PRES"), Smallint("MES_INIC"),
                 Smallint("MES_FINA"), Numeric("POR_INCR"), Numeric("SMM_PRES"),
                 Char("EST_PRES", 1)},
                {});
    t << Budget(
        "NM_PREAU",
        {Varchar("COD_CCOS", 12), Smallint("MES_AUME"), Numeric("POR_AUME"), Numeric("VAL_AUME")},
        {"COD_CCOS", "MES_AUME"});
    t << Budget("NM_PRECC",
                {Varchar("COD_CCOS", 12), Varchar("NOM_CCOS", 60), Integer("NUM_EMPL"),
                 Numeric("VAL_PRES"), Numeric("POR_DIST")},
                {"COD_CCOS"});
    t << Budget("NM_PRECR",
                {Varchar("COD_CCOS", 12), Varchar("COD_CARG", 8), Smallint("NUM_PLAZ"),
                 Numeric("SUE_BASI")},
                {"COD_CCOS", "COD_CARG"});
    t << Budget("NM_PREDC",
                {Varchar("COD_CCOS", 12), Smallint("COD_CONC"), Smallint("MES_PRES"),
                 Numeric("CAN_PRES"), Numeric("VAL_PRES")},
                {"COD_CCOS", "COD_CONC", "MES_PRES"});
    t << Budget(
        "NM_PRCCO",
        {Varchar("COD_CCOS", 12), Smallint("COD_CONC"), Numeric("VAL_ANUA"), Numeric("POR_INCR")},
        {"COD_CCOS", "COD_CONC"});
    t << Budget(
        "NM_PREAD",
        {Smallint("COD_CONC"), Numeric("POR_APOR"), Char("BAS_CALC", 1), Char("IND_PRES", 1)},
        {"COD_CONC"});
    t << Budget("NM_PREEM",
                {Integer("COD_EMPL"), Varchar("COD_CCOS", 12), Varchar("COD_CARG", 8),
                 Numeric("SUE_BASI"), Timestamp("FEC_INGR"), Smallint("MES_INIC"),
                 Smallint("MES_FINA"), Char("TIP_CONT", 1)},
                {"COD_EMPL"});
    // One row per employee, concept and month. The cost centre is not repeated here; it is found
    // through the employee's row in NM_PREEM.
    t << Budget("NM_PREIN",
                {Integer("COD_EMPL"), Smallint("COD_CONC"), Smallint("MES_PRES"),
                 Numeric("CAN_CONC"), Numeric("VAL_CONC")},
                {"COD_EMPL", "COD_CONC", "MES_PRES"});
    return t;
}

} // namespace

// Scans the columns in order and gives a pointer into this table's own list, valid while the table
// lives and its columns are unchanged; nullptr when no name matches.
const ColumnDef *TableDef::FindColumn(const QString &name) const
{
    for (const ColumnDef &c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QList<TableDef> &Tables()
{
    // Built at the first call, which C++ guards against concurrent callers, and constant
    // afterwards, so pointers from FindTable and FindColumn into it last until the program's
    // static objects are destroyed.
    static const QList<TableDef> tables = BuildTables();
    return tables;
}

const TableDef *FindTable(const QString &name)
{
    for (const TableDef &t : Tables())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QStringList &BudgetTableNames()
{
    // Spelled out apart from BuildTables, so a new budget table has to be added in both; a name
    // listed here alone would make FindBudgetTable return nullptr.
    static const QStringList names =
        Names({"NM_PREPA", "NM_PREAU", "NM_PRECC", "NM_PRECR", "NM_PREDC", "NM_PRCCO", "NM_PREAD",
               "NM_PREEM", "NM_PREIN"});
    return names;
}

// Checks the short list before the catalogue: "nm_prepa" finds NM_PREPA, but "GN_EMPRE" gives
// nullptr although Tables() contains it.
const TableDef *FindBudgetTable(const QString &name)
{
    for (const QString &budget : BudgetTableNames())
        if (budget.compare(name, Qt::CaseInsensitive) == 0)
            return FindTable(budget);
    return nullptr;
}

} // namespace server
