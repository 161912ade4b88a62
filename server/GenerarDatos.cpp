// GenerarDatos: the data of a new budget sequence, copied table by table
// from an existing one; EstadoSecuencia: which tables of a sequence hold
// data, so that an interrupted run can be completed.

#include "platform/data/SqlValues.h"
#include "server/Catalog.h"
#include "server/CopyLock.h"
#include "server/ServerImpl.h"

#include <QSqlQuery>
#include <limits>

namespace server {

using rtl::Variant;

namespace {

struct Request
{
    const TableDef *Table = nullptr;
    int16_t Company = 0;
    int16_t Year = 0;
    int32_t Previous = 0;
    int32_t New = 0;
};

// A bound value in a SELECT list takes no type from a column there, so
// PostgreSQL is told its type; SQLite stores what it is given (its CAST to
// TIMESTAMP would even turn the text into a number).
QString Typed(data::Engine engine, const QString &param, const char *pgType)
{
    if (engine == data::Engine::SQLite)
        return param;
    return QStringLiteral("CAST(%1 AS %2)").arg(param, QLatin1String(pgType));
}

// INSERT ... SELECT of every row of the previous sequence under the new
// one, with the audit columns written afresh. Names come from the
// catalogue, never from the caller.
QString CopyStatement(data::Engine engine, const TableDef &table)
{
    QStringList targets, sources;
    for (const ColumnDef &c : table.Columns) {
        targets << c.Name;
        if (c.Name == QLatin1String("ACT_USUA"))
            sources << Typed(engine, QStringLiteral(":ACT_USUA"), "VARCHAR(8)");
        else if (c.Name == QLatin1String("ACT_HORA"))
            sources << Typed(engine, QStringLiteral(":ACT_HORA"), "TIMESTAMP");
        else if (c.Name == QLatin1String("ACT_ESTA"))
            sources << QStringLiteral("'A'");
        else if (c.Name == QLatin1String("SEC_PRES"))
            sources << Typed(engine, QStringLiteral(":SEC_NUEVO"), "INTEGER");
        else
            sources << c.Name;
    }
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE COD_EMPR = :COD_EMPR AND "
                          "ANO_PRES = :ANO_PRES AND SEC_PRES = :SEC_ANTERIOR")
        .arg(table.Name, targets.join(u", "), sources.join(u", "));
}

bool AnyRow(const QSqlDatabase &db, const QString &table, int16_t company, int16_t year,
            int32_t sequence, const QString &operation)
{
    QSqlQuery q = data::PrepareChecked(
        db,
        QStringLiteral("SELECT 1 FROM %1 WHERE COD_EMPR = :COD_EMPR AND ANO_PRES = :ANO_PRES "
                       "AND SEC_PRES = :SEC_PRES LIMIT 1")
            .arg(table),
        operation);
    q.bindValue(QStringLiteral(":COD_EMPR"), company);
    q.bindValue(QStringLiteral(":ANO_PRES"), year);
    q.bindValue(QStringLiteral(":SEC_PRES"), sequence);
    data::ExecChecked(q, operation);
    return q.next();
}

// Reads the five parameters; a refusal text when they do not do.
QString Decode(const Variant &params, Request &r)
{
    if (!params.IsArray() || params.ArrayLength() != 5)
        return QStringLiteral("GenerarDatos espera cinco parámetros: tabla, empresa, año, "
                              "secuencial anterior y nuevo secuencial");
    const QString table = params[0].ToString();
    r.Table = FindBudgetTable(table);
    if (!r.Table)
        return QStringLiteral("La tabla \"%1\" no es una tabla del presupuesto").arg(table);
    int64_t company, year, previous, next;
    try {
        company = params[1].ToInt64();
        year = params[2].ToInt64();
        previous = params[3].ToInt64();
        next = params[4].ToInt64();
    } catch (const rtl::Exception &e) {
        return QStringLiteral("Tabla %1: parámetros de GenerarDatos no válidos: %2")
            .arg(r.Table->Name, e.Message());
    }
    constexpr int64_t small = std::numeric_limits<int16_t>::max();
    constexpr int64_t whole = std::numeric_limits<int32_t>::max();
    const QString name = r.Table->Name;
    if (company < -small - 1 || company > small)
        return QStringLiteral("Tabla %1: código de empresa fuera de rango: %2")
            .arg(name)
            .arg(company);
    if (year < -small - 1 || year > small)
        return QStringLiteral("Tabla %1: año de presupuesto fuera de rango: %2")
            .arg(name)
            .arg(year);
    if (previous < -whole - 1 || previous > whole || next < -whole - 1 || next > whole)
        return QStringLiteral("Tabla %1: secuencial fuera de rango").arg(name);
    r.Company = int16_t(company);
    r.Year = int16_t(year);
    r.Previous = int32_t(previous);
    r.New = int32_t(next);
    return QString();
}

// Reads the four parameters of EstadoSecuencia; a refusal text when they do
// not do.
QString DecodeState(const Variant &params, Request &r)
{
    if (!params.IsArray() || params.ArrayLength() != 4)
        return QStringLiteral("EstadoSecuencia espera cuatro parámetros: empresa, año, "
                              "secuencial anterior y nuevo secuencial");
    Variant asCopy = Variant::Array(5);
    asCopy[0] = Variant(BudgetTableNames().first());
    for (int i = 0; i < 4; ++i)
        asCopy[i + 1] = params[i];
    QString refusal = Decode(asCopy, r);
    // The texts of Decode name the first table; these are about them all.
    refusal.remove(QStringLiteral("Tabla %1: ").arg(BudgetTableNames().first()));
    return refusal;
}

} // namespace

// Each table is copied in one transaction, so after an interrupted run a
// table of the new sequence is either complete or empty: a table "has data"
// when any row of the sequence exists in it.
int32_t NmPrgseServer::EstadoSecuencia(const Variant &params, Variant &output, QString &errorText)
{
    Request r;
    if (const QString refusal = DecodeState(params, r); !refusal.isEmpty()) {
        errorText = refusal;
        return 1;
    }
    const QString operation = QStringLiteral("EstadoSecuencia");
    const QSqlDatabase &db = m_connection.Database();
    const QStringList &tables = BudgetTableNames();
    Variant state = Variant::Array(int(tables.size()));
    try {
        // One snapshot for the nine answers.
        data::TransactionScope transaction(m_connection, operation);
        for (int i = 0; i < tables.size(); ++i) {
            Variant row = Variant::Array(3);
            row[0] = Variant(tables[i]);
            row[1] = Variant(AnyRow(db, tables[i], r.Company, r.Year, r.New, operation));
            row[2] = Variant(AnyRow(db, tables[i], r.Company, r.Year, r.Previous, operation));
            state[i] = row;
        }
    } catch (const data::ESqlError &e) {
        errorText = QStringLiteral("Error al leer el estado del secuencial %1: %2")
                        .arg(r.New)
                        .arg(e.DriverText());
        return 1;
    }
    output = state;
    return 0;
}

int32_t NmPrgseServer::GenerarDatos(const Variant &params, Variant &output, QString &errorText)
{
    Request r;
    if (const QString refusal = Decode(params, r); !refusal.isEmpty()) {
        errorText = refusal;
        return 1;
    }
    const QString header = BudgetTableNames().first();
    const QString operation = QStringLiteral("GenerarDatos %1").arg(r.Table->Name);
    const QSqlDatabase &db = m_connection.Database();
    try {
        // The checks and the copy form one transaction: a refusal or a
        // failure leaves the table as it was.
        data::TransactionScope transaction(m_connection, operation);
        LockCopy(db, m_connection.GetEngine(), r.Table->Name, r.Company, r.Year, r.New, operation);
        // Each refusal names its table: a run asks for nine, and its log
        // lists their answers one after the other.
        if (!AnyRow(db, header, r.Company, r.Year, r.Previous, operation)) {
            errorText = QStringLiteral("Tabla %1: no existe el secuencial %2 del presupuesto %3 "
                                       "de la empresa %4")
                            .arg(r.Table->Name)
                            .arg(r.Previous)
                            .arg(r.Year)
                            .arg(r.Company);
            return 1;
        }
        if (r.Table->Name != header && !AnyRow(db, header, r.Company, r.Year, r.New, operation)) {
            errorText = QStringLiteral("Tabla %1: no existe el encabezado del secuencial %2 del "
                                       "presupuesto %3 en %4; genere primero esa tabla")
                            .arg(r.Table->Name)
                            .arg(r.New)
                            .arg(r.Year)
                            .arg(header);
            return 1;
        }
        if (AnyRow(db, r.Table->Name, r.Company, r.Year, r.New, operation)) {
            errorText = QStringLiteral("La tabla %1 ya tiene datos del secuencial %2 del "
                                       "presupuesto %3")
                            .arg(r.Table->Name)
                            .arg(r.New)
                            .arg(r.Year);
            return 1;
        }
        QSqlQuery copy =
            data::PrepareChecked(db, CopyStatement(m_connection.GetEngine(), *r.Table), operation);
        copy.bindValue(QStringLiteral(":ACT_USUA"), m_user);
        copy.bindValue(QStringLiteral(":ACT_HORA"),
                       data::SqlDateTimeText(QDateTime::currentDateTime()));
        copy.bindValue(QStringLiteral(":SEC_NUEVO"), r.New);
        copy.bindValue(QStringLiteral(":COD_EMPR"), r.Company);
        copy.bindValue(QStringLiteral(":ANO_PRES"), r.Year);
        copy.bindValue(QStringLiteral(":SEC_ANTERIOR"), r.Previous);
        data::ExecChecked(copy, operation);
        output = Variant(int32_t(copy.numRowsAffected()));
    } catch (const data::ESqlError &e) {
        errorText = QStringLiteral("Error al generar los datos de la tabla %1: %2")
                        .arg(r.Table->Name, e.DriverText());
        return 1;
    }
    return 0;
}

} // namespace server
