/*
 * Deletes the traces of a run, its error log and its process registry row, by sending statements
 * to the application server. Each public method packs a statement with the four key values through
 * Inputs, sends it with EjecutarSQL and turns a refusal into an exception that ends with the
 * server's message. LimpiarLogErrores sends two statements, and their order matters.
 */
#include "library/RunIdentity.h"
#include "library/errorlog/GnErrorLog.h"
#include "library/errorlog/LogStatements.h"

#include "host/data/SDCOMConnection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"

namespace {

// The statement and its parameter values in the order the text names them.
rtl::Variant Inputs(const QString &statement, int16_t company, int32_t session, const QString &user,
                    const QString &program)
{
    // All the statements here share this layout: company, session, user, program. The values carry
    // no names, so a statement listing its parameters in another order would get them crossed.
    return rtl::Variant(QList<rtl::Variant>{rtl::Variant(statement), rtl::Variant(company),
                                            rtl::Variant(session), rtl::Variant(user),
                                            rtl::Variant(program)});
}

// EjecutarSQL answers 1 for a statement that failed; any other result is
// success.
bool Refused(const rtl::Variant &result)
{
    // The numeric test comes first, so an empty or textual result is not compared and counts as
    // success.
    return result.IsNumeric() && rtl::VarCompare(result, rtl::Variant(int32_t(1))) == 0;
}

// Output and message are passed by reference for the server to fill; message supplies the text of
// the callers' exceptions. A null connection raises before anything is sent.
rtl::Variant EjecutarSQL(host::SDCOMConnection *connection, rtl::Variant &inputs,
                         rtl::Variant &output, QString &message)
{
    if (!connection)
        throw rtl::Exception(QStringLiteral("EjecutarSQL: no hay conexión con el servidor de "
                                            "aplicaciones"));
    return connection->AppServer().Invoke(QStringLiteral("EjecutarSQL"), inputs, output, message);
}

} // namespace

void GnErrorLog::LimpiarLogErrores(host::SDCOMConnection *pDcomCnction, int16_t pSmCodEmpr,
                                   int32_t pInSessionID, const QString &pStCodUsua,
                                   const QString &pStCodProg)
{
    // Normalized once for both statements, so that they address the same run: " ana " becomes
    // "ANA".
    const QString user = rtl::UpperCase(rtl::Trim(pStCodUsua));
    const QString program = rtl::UpperCase(rtl::Trim(pStCodProg));
    rtl::Variant output;
    QString message;

    rtl::Variant inputs =
        Inputs(errorlog::DeleteDetailStatement(), pSmCodEmpr, pInSessionID, user, program);
    if (Refused(EjecutarSQL(pDcomCnction, inputs, output, message)))
        throw rtl::Exception(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ") +
                             message);

    // The header goes only once its lines are gone.
    inputs = Inputs(errorlog::DeleteHeaderStatement(), pSmCodEmpr, pInSessionID, user, program);
    // By now the detail delete has been accepted, and a refusal here does not undo it.
    if (Refused(EjecutarSQL(pDcomCnction, inputs, output, message)))
        throw rtl::Exception(QStringLiteral("Error al Borrar el Log de Errores: ") + message);
}

void GnErrorLog::LimpiarRegistroProc(host::SDCOMConnection *pDcomCnction, int16_t pSmCodEmpr,
                                     int32_t pInSessionID, const QString &pStCodUsua,
                                     const QString &pStCodProg)
{
    rtl::Variant output;
    QString message;
    // User and program are neither trimmed nor upper-cased, unlike in LimpiarLogErrores, so the
    // caller must pass them in the form the registry row holds.
    rtl::Variant inputs = Inputs(errorlog::DeleteProcessStatement(), pSmCodEmpr, pInSessionID,
                                 pStCodUsua, pStCodProg);
    if (Refused(EjecutarSQL(pDcomCnction, inputs, output, message)))
        throw rtl::Exception(QStringLiteral("Error al Borrar el Registro del Proceso: ") + message);
}
