/*
 * Dispatches calls by name to the budget server's operations and implements two of them, the
 * clean-up statements and the lookup of place names. ExecRemoteFunction leads to GenerarDatos and
 * EstadoSecuencia, Invoke to EjecutarSQL and DiviPol, and all four work on the one connection the
 * object holds. An unknown name throws, whereas bad input or a database error that an operation
 * catches comes back as status 1 with a text for the caller.
 */
#include "server/NmPrgseServer.h"

#include "server/CleanupStatements.h"
#include "server/ServerImpl.h"
#include "server/SqlValues.h"

#include <QSqlQuery>

namespace server {

using rtl::Variant;

namespace {

// The library's clean-up statements (CleanupStatements.h), the only texts
// EjecutarSQL runs, each with its parameters in the order the text names
// them.
struct CleanupStatement
{
    // Compared whole with the caller's text, so it serves as both the key and the statement that
    // is run.
    QString Text;
    // Names without the leading colon, which is added when binding. Their order is part of the
    // contract with callers, who send values by position.
    QStringList Params;
};

// The list is built on the first call and lives until the program ends, so pointers to its entries
// stay valid.
const QList<CleanupStatement> &CleanupStatements()
{
    static const QStringList logParams{
        QStringLiteral("PSM_COD_EMPR"), QStringLiteral("PIN_RMT_LOGP"),
        QStringLiteral("PST_COD_USUA"), QStringLiteral("PST_COD_PROG")};
    static const QList<CleanupStatement> statements{
        {kDeleteLogDetail, logParams},
        {kDeleteLogHeader, logParams},
        {kDeleteProcessRow,
         {QStringLiteral("PSM_COD_EMPR"), QStringLiteral("PIN_RMT_IPRO"),
          QStringLiteral("PST_COD_USUA"), QStringLiteral("PST_COD_PROG")}},
    };
    return statements;
}

const QString kNoExiste = QStringLiteral("NO EXISTE");

} // namespace

// The user is cut to eight characters, the width to which GenerarDatos casts ACT_USUA on
// PostgreSQL.
NmPrgseServer::NmPrgseServer(QString progId, const data::ConnectionParams &params)
    : m_progId(std::move(progId)), m_connection(params),
      // The audit column is required: a connection without a user (an
      // SQLite file) writes an empty user, never NULL.
      m_user(params.UserName.isNull() ? QStringLiteral("") : params.UserName.left(8))
{
}

// Names are matched without regard to case. The result is the operation's own status, and the
// exception is kept for a name that matches neither.
int32_t NmPrgseServer::ExecRemoteFunction(const QString &name, const Variant &params,
                                          Variant &output, QString &errorText)
{
    if (name.compare(QLatin1String("GenerarDatos"), Qt::CaseInsensitive) == 0)
        return GenerarDatos(params, output, errorText);
    if (name.compare(QLatin1String("EstadoSecuencia"), Qt::CaseInsensitive) == 0)
        return EstadoSecuencia(params, output, errorText);
    throw rtl::Exception(QStringLiteral("El servidor de aplicaciones %1 no tiene la función \"%2\"")
                             .arg(m_progId, name));
}

// EjecutarSQL is not given `output`, so after that call it holds whatever the caller passed in.
Variant NmPrgseServer::Invoke(const QString &method, Variant &inputs, Variant &output,
                              QString &message)
{
    const bool ejecutarSql = method.compare(QLatin1String("EjecutarSQL"), Qt::CaseInsensitive) == 0;
    const bool diviPol = method.compare(QLatin1String("DiviPol"), Qt::CaseInsensitive) == 0;
    if (!ejecutarSql && !diviPol)
        throw rtl::Exception(
            QStringLiteral("El servidor de aplicaciones %1 no tiene el método \"%2\"")
                .arg(m_progId, method));
    return ejecutarSql ? EjecutarSQL(inputs, message) : DiviPol(inputs, output, message);
}

// Runs one of the library's clean-up statements with its values bound in
// order: 0 done, 1 refused or failed, with the reason in `message`.
Variant NmPrgseServer::EjecutarSQL(const Variant &inputs, QString &message)
{
    // The length is tested before element 0 is read, so an empty array is refused rather than
    // indexed.
    if (!inputs.IsArray() || inputs.ArrayLength() < 1 || !inputs[0].IsText()) {
        message = QStringLiteral("EjecutarSQL: se esperaba un arreglo con la sentencia y los "
                                 "valores de sus parámetros");
        return Variant(int32_t(1));
    }
    const QString text = inputs[0].RawString();
    const CleanupStatement *known = nullptr;
    // The match is exact: a different space or letter case is enough for a refusal, unlike the
    // method names, which ignore case.
    for (const CleanupStatement &s : CleanupStatements())
        if (s.Text == text)
            known = &s;
    if (!known) {
        message = QStringLiteral("EjecutarSQL: sentencia no permitida; el servidor solo ejecuta "
                                 "las sentencias de limpieza del log y del registro de procesos");
        return Variant(int32_t(1));
    }
    // Element 0 is the statement, hence the extra one. A log deletion has four parameters and
    // needs five elements; with four elements the message reports 4 parameters and 3 values.
    if (inputs.ArrayLength() != known->Params.size() + 1) {
        message = QStringLiteral("EjecutarSQL: la sentencia tiene %1 parámetros y llegaron %2 "
                                 "valores")
                      .arg(known->Params.size())
                      .arg(inputs.ArrayLength() - 1);
        return Variant(int32_t(1));
    }
    try {
        const QString operation = QStringLiteral("EjecutarSQL");
        QSqlQuery query = data::PrepareChecked(m_connection.Database(), known->Text, operation);
        // Value i + 1 belongs to parameter i, since the statement text comes first.
        for (qsizetype i = 0; i < known->Params.size(); ++i)
            query.bindValue(QLatin1Char(':') + known->Params[i], ToSqlValue(inputs[i + 1]));
        data::ExecChecked(query, operation);
    } catch (const data::ESqlError &e) {
        message = e.DriverText();
        return Variant(int32_t(1));
    } catch (const rtl::EVariantError &e) {
        message = QStringLiteral("EjecutarSQL: ") + e.Message();
        return Variant(int32_t(1));
    }
    // The number of deleted rows is not looked at, so a statement that matched nothing also gives
    // 0.
    return Variant(int32_t(0));
}

// Codes in (country, department, municipality, locality: the first one to
// four of them), names out in the same order. A code that matches nothing
// gives "NO EXISTE"; a locality code 0 means no locality and gives "".
Variant NmPrgseServer::DiviPol(const Variant &inputs, Variant &output, QString &message)
{
    // The upper limit also keeps `level` inside the four entries of `lookups` and `names` below.
    if (!inputs.IsArray() || inputs.ArrayLength() < 1 || inputs.ArrayLength() > 4) {
        message = QStringLiteral("DiviPol: se esperaban de uno a cuatro códigos (país, "
                                 "departamento, municipio, localidad)");
        return Variant(int32_t(1));
    }
    QList<int32_t> codes;
    try {
        // A null or empty element counts as code 0, so a form may leave a level blank.
        for (const Variant &v : inputs.Elements())
            codes << (v.IsNull() || v.IsEmpty() ? 0 : v.ToInt32());
    } catch (const rtl::Exception &e) {
        message = QStringLiteral("DiviPol: código no válido: ") + e.Message();
        return Variant(int32_t(1));
    }

    // Each level's row is told apart by the codes below it being zero.
    static const char *const lookups[] = {
        "SELECT nom_pais FROM gn_paise WHERE cod_pais = :p AND cod_pais > 0",
        "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_dpto > 0 "
        "AND cod_mpio = 0 AND cod_loca = 0",
        "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
        "AND cod_mpio > 0 AND cod_loca = 0",
        "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :p AND cod_dpto = :d AND cod_mpio = :m "
        "AND cod_loca = :l AND cod_loca > 0",
    };
    // In the order of the codes; the query of a level uses exactly the first level + 1 of these
    // names.
    static const char *const names[] = {":p", ":d", ":m", ":l"};
    QList<Variant> answers;
    try {
        // Each level is looked up independently, so a miss does not stop the ones after it. With
        // the demo rows, {169, 5, 1, 14} gives COLOMBIA, ANTIOQUIA, MEDELLÍN, EL POBLADO, and
        // {169, 99} gives COLOMBIA, NO EXISTE.
        for (qsizetype level = 0; level < codes.size(); ++level) {
            // Only the locality may be absent this way; a zero country, department or municipality
            // fails its "> 0" condition and gives "NO EXISTE".
            if (level == 3 && codes[3] == 0) {
                answers << Variant(QString());
                continue;
            }
            QSqlQuery query =
                data::PrepareChecked(m_connection.Database(), QString::fromLatin1(lookups[level]),
                                     QStringLiteral("DiviPol"));
            for (qsizetype k = 0; k <= level; ++k)
                query.bindValue(QString::fromLatin1(names[k]), codes[k]);
            data::ExecChecked(query, QStringLiteral("DiviPol"));
            // A row whose name is NULL gives an empty text, not "NO EXISTE", which stands for a
            // missing row.
            answers << Variant(query.next() ? query.value(0).toString().trimmed() : kNoExiste);
        }
    } catch (const data::ESqlError &e) {
        message = QStringLiteral("DiviPol: ") + e.DriverText();
        return Variant(int32_t(1));
    }
    // Assigned only once every level has been answered, so a failure halfway leaves `output`
    // untouched.
    output = Variant(answers);
    return Variant(int32_t(0));
}

// The caller owns the returned server and sees it only through the IAppServer interface.
std::unique_ptr<appserver::IAppServer> CreateNmPrgseServer(const QString &progId,
                                                           const data::ConnectionParams &params)
{
    return std::make_unique<NmPrgseServer>(progId, params);
}

} // namespace server
