#include "library/RunIdentity.h"
#include "library/records/GnRecords.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "library/database/SqlNames.h"
#include "library/records/DbTransaction.h"
#include "platform/rtl/Exception.h"

#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The texts keep the blanks of the suite's statements. Only what the
// locking needs is added: FOR UPDATE on PostgreSQL (SQLite already holds
// the database's write lock from BEGIN IMMEDIATE), and an insert that
// yields to a concurrent first insert instead of failing on the key.
QString ReadCounterSql(data::Engine engine)
{
    QString sql = QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) "
                                 "AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
    if (engine == data::Engine::PG)
        sql += QStringLiteral("FOR UPDATE ");
    return sql;
}

QString ScanSql(const QString &table, const QString &column)
{
    return QStringLiteral(" SELECT MAX (") + column + QStringLiteral(") AS SECUENCIAL ") +
           QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ");
}

QString InsertCounterSql()
{
    return QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), "
                          ":P_RMT_MAXI) ON CONFLICT (COD_EMPR, NOM_TABL) DO NOTHING ");
}

QString UpdateCounterSql()
{
    return QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = "
                          ":P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ");
}

// The read, the scan and the advance as one statement, which hands out the
// same number as the steps below. On PostgreSQL the UPDATE locks the row
// for its statement only; a concurrent caller waits for that lock and then
// computes from the row as the first one left it (read committed re-reads
// a row that changed while it waited). On SQLite a writing statement takes
// the database's write lock before it reads anything, as BEGIN IMMEDIATE
// does. Either way two callers never get the same number. It changes no
// row, and the steps below run instead, when the counter row is missing,
// when more than one row matches the name (each would be advanced from its
// own value), or when the next number would not fit in 32 bits (the steps
// raise the error that says so). SQLite's two-argument MAX is null when
// either is, so a null RMT_MAXI reads as the highest stored number, which
// is what GREATEST makes of it.
QString AdvanceCounterSql(data::Engine engine, const QString &table, const QString &column)
{
    const bool pg = engine == data::Engine::PG;
    const QString greatest = pg ? QStringLiteral("GREATEST (GN_CORMT.RMT_MAXI, S.SECUENCIAL)")
                                : QStringLiteral("MAX (COALESCE (GN_CORMT.RMT_MAXI, "
                                                 "S.SECUENCIAL), S.SECUENCIAL)");
    return QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = ") + greatest +
           QStringLiteral(" + 1  FROM (SELECT COALESCE (MAX (") + column +
           (pg ? QStringLiteral("), 0)::BIGINT") : QStringLiteral("), 0)")) +
           QStringLiteral(" AS SECUENCIAL  FROM ") + table +
           QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR)) S  WHERE (GN_CORMT.COD_EMPR = "
                          ":P_COD_EMPR) AND  (UPPER (GN_CORMT.NOM_TABL) = UPPER (:P_NOM_TABL)) "
                          "AND  (") +
           greatest +
           QStringLiteral(" < 2147483647) AND  ((SELECT COUNT (*) FROM GN_CORMT C WHERE "
                          "(C.COD_EMPR = :P_COD_EMPR) AND (UPPER (C.NOM_TABL) = UPPER "
                          "(:P_NOM_TABL))) = 1)  RETURNING GN_CORMT.RMT_MAXI ");
}

// Table and column names are written into the scan as identifiers, so
// nothing but a name (plain or quoted parts, qualified with dots) may get
// there.
void CheckIdentifier(const QString &name, const char *what)
{
    if (!sqlnames::IsName(name))
        throw rtl::EDatabaseError(
            QStringLiteral("GenerarRMT: el nombre de %1 '%2' no es un identificador válido "
                           "(letras, dígitos y guion bajo sin empezar por un dígito, o entre "
                           "comillas dobles; con su esquema separado por un punto)")
                .arg(QLatin1String(what), name));
}

int16_t CompanyOf(const rtl::Variant &value)
{
    const int32_t company = value.ToInt32();
    if (company < std::numeric_limits<int16_t>::min() ||
        company > std::numeric_limits<int16_t>::max())
        throw rtl::EVariantError(
            QStringLiteral("GenerarRMT: el código de empresa %1 no cabe en un entero de 16 bits")
                .arg(company));
    return int16_t(company);
}

struct CounterRow
{
    bool exists = false;
    std::optional<int64_t> value; // RMT_MAXI; empty when null
};

} // namespace

int32_t GnRecords::GenerarRMT(rtl::Variant pDataIn)
{
    const int16_t company = CompanyOf(pDataIn[0]);
    const QString table = pDataIn[1].ToString();
    const QString column = pDataIn[2].ToString();
    CheckIdentifier(table, "tabla");
    CheckIdentifier(column, "columna");

    host::SDatabase &db = m_library;
    const data::Engine engine = db.Engine();
    {
        // Outside a transaction of the caller's the statement is its own. It
        // stays prepared on the connection: a number is one round trip.
        if (!db.InTransaction())
            records::RefuseWhileThisProcessWrites(db, QStringLiteral("GenerarRMT"));
        data::TParams params;
        params.CreateParam(data::ftSmallint, QStringLiteral("P_COD_EMPR"), data::ptInput)
            ->SetAsSmallInt(company);
        params.CreateParam(data::ftString, QStringLiteral("P_NOM_TABL"), data::ptInput)
            ->SetAsString(table);
        host::StatementOptions options;
        options.Operation = QStringLiteral("SQuery 'QryGenerarRMT': Open");
        QSqlQuery &advance =
            db.ExecuteKept(AdvanceCounterSql(engine, table, column), params, options);
        const bool advanced = advance.next();
        const int32_t n = advanced ? advance.value(0).toInt() : 0;
        // Stepped to its end, so that SQLite ends the statement's own
        // transaction here and not at the next reset.
        while (advance.next()) {
        }
        advance.finish();
        if (advanced)
            return n;
    }

    records::JoinedTransaction transaction(db, QStringLiteral("GenerarRMT"));
    host::SQuery query; // gone before the transaction ends
    query.setObjectName(QStringLiteral("QryGenerarRMT"));
    query.SetConnection(&db);

    const auto readCounter = [&] {
        query.SetText(ReadCounterSql(engine));
        query.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
        query.ParamByName(QStringLiteral("P_NOM_TABL"))->SetAsString(table);
        query.Open();
        CounterRow row;
        row.exists = !query.IsEmpty();
        if (row.exists) {
            const data::TField *f = query.FieldByName(QStringLiteral("RMT_MAXI"));
            if (!f->IsNull())
                row.value = f->AsLargeInt();
        }
        query.Close();
        return row;
    };
    const auto highestStored = [&] {
        query.SetText(ScanSql(table, column));
        query.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
        query.Open();
        const data::TField *f = query.FieldByName(QStringLiteral("SECUENCIAL"));
        const int64_t highest = f->IsNull() ? 0 : f->AsLargeInt();
        query.Close();
        return highest;
    };
    const auto writeCounter = [&](const QString &sql, int32_t n) {
        query.SetText(sql);
        query.ParamByName(QStringLiteral("P_COD_EMPR"))->SetAsSmallInt(company);
        query.ParamByName(QStringLiteral("P_NOM_TABL"))->SetAsString(table);
        query.ParamByName(QStringLiteral("P_RMT_MAXI"))->SetAsInteger(n);
        query.ExecSQL();
        return query.RowsAffected();
    };

    // A first insert that finds the row inserted meanwhile by another caller
    // reads it again, now locked, and advances it: at most two rounds.
    for (int round = 0; round < 2; ++round) {
        const CounterRow counter = readCounter();
        const int64_t highest = highestStored();
        const int64_t last = counter.value ? std::max(*counter.value, highest) : highest;
        if (last >= std::numeric_limits<int32_t>::max())
            throw rtl::EDatabaseError(
                QStringLiteral("GenerarRMT: la numeración de %1.%2 de la empresa %3 llegó al "
                               "máximo (%4)")
                    .arg(table, column)
                    .arg(company)
                    .arg(last));
        const int32_t n = int32_t(last + 1);
        // A row whose RMT_MAXI is null is advanced in place, never doubled.
        if (counter.exists) {
            writeCounter(UpdateCounterSql(), n);
        } else if (writeCounter(InsertCounterSql(), n) == 0) {
            continue;
        }
        transaction.Commit();
        return n;
    }
    throw rtl::EDatabaseError(
        QStringLiteral("GenerarRMT: el contador de %1 de la empresa %2 no se pudo crear ni leer")
            .arg(table)
            .arg(company));
}
