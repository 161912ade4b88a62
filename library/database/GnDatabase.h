#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace data {
class TDataSet;
}
namespace host {
class SClientDataSet;
class SDatabase;
class SDCOMConnection;
class SQuery;
class TDBGrid;
} // namespace host

// The words of a phrase, in the order they stand in it, indexed from 0.
using TArrayPalabras = QStringList;

// Database utilities of the general library: the library's own connection
// DBGnLibre and its set-up, server facts from the settings file, re-query
// with parameters, SQL text and dataset helpers, political-division lookups.
//
// The components (declared in resources/datamodules/GnLibreDatabase.json)
// are children of the data module. Operations that need no state of the
// module are static.
class GnDatabase
{
public:
    // --- connection set-up and server facts (Connection.cpp) -----------------
    // The after-connect event of DBGnLibre. It always sets up DBGnLibre,
    // whatever the sender: the statements of AfterConnectStatements for its
    // driver id, each run directly on the connection, in order.
    void DBGnLibreAfterConnect(QObject *Sender);
    // What a new connection of the given driver id receives, compared on the
    // upper-cased id: "MSSQL" row counts on and day-month-year dates, "ORA"
    // the day/month/year date format, any other driver nothing.
    static QStringList AfterConnectStatements(const QString &driverName);

    // Key MSSQL of section VERSION of the suite's settings file; 65 when the
    // file, the section or the key is missing or the text is no integer.
    static int16_t VersionMSSQL();
    // pDTFecha in the pattern of key Formato of section FormatoFechaServidor
    // of the settings file (the date-time pattern language, taken as written,
    // under the process's regional settings). No pattern configured:
    // rtl::Exception "No se ha configurado un formato para fecha de servidor".
    // The file is read on every call.
    static QString FechaServidor(rtl::TDateTime pDTFecha);

    // --- re-query with parameters (ReQuery.cpp) -------------------------------
    // Re-runs a parameterised dataset with new parameter values and leaves it
    // on its first record. Value i goes to parameter i, converted to the
    // parameter's declared type (or, for a type without a rule of its own,
    // by the kind of the value); an empty or null value leaves the parameter
    // as it is. An open dataset whose parameters already hold every value
    // (a non-empty list) is not re-run unless pBoForzar. An input parameter
    // left null fails with "No se ha asignado el parámetro <n> de la
    // consulta <name>" (n from 1) and leaves the dataset closed.
    static void ReConsultar(host::SClientDataSet *pQry, QList<rtl::Variant> pVrValores);
    static void ReConsultar(host::SQuery *pQuery, QList<rtl::Variant> pVrValores);
    static void ReConsultar(host::SClientDataSet *pQry, QList<rtl::Variant> pVrValores,
                            bool pBoForzar);
    static void ReConsultar(host::SQuery *pQuery, QList<rtl::Variant> pVrValores, bool pBoForzar);

    // --- SQL text and dataset helpers (SqlText.cpp) ---------------------------
    // The pieces of pStFrase between blanks (code 32 only), each as it stands;
    // pieces made only of blanks and control characters are dropped.
    static TArrayPalabras SepararPalabras(const QString &pStFrase);
    // The WHERE part of pQry's command text: from the first WHERE up to the
    // character before the first ORDER BY (or, without one, GROUP BY), less
    // that character; to the end without either; empty without WHERE.
    // Keywords are found by plain search ignoring ASCII case.
    static QString SentenciaWhere(host::SClientDataSet *pQry);
    // Closes pQuery, cuts its statement before the first ORDER BY, adds the
    // line " ORDER BY " + pStFiltro unless pStFiltro is blank, and opens it.
    // pStFiltro may only hold column names (optionally qualified: T.COL),
    // column numbers, ASC, DESC, commas and blanks; anything else raises
    // rtl::Exception before the query is touched.
    static void VerOrden(host::SQuery *pQuery, const QString &pStFiltro);
    // The dataset that stands for pDataset: pDataset itself when its owner's
    // name has no "_" (or it has no owner); otherwise the dataset of the same
    // name inside the application's component named like the owner, or null
    // when there is no such component or it has no such child. A child of
    // that name that is no dataset raises rtl::EInvalidCast.
    static data::TDataSet *BuscarDataset(data::TDataSet *pDataset);
    // Index (from 0) of the first grid column whose field name is NomCampo
    // (case-sensitive); rtl::EIndexError once past the last column.
    static int32_t NumeroColumna(host::TDBGrid *Grilla, const QString &NomCampo);

    // --- political division lookups (PoliticalDivision.cpp) -------------------
    // Names of a country, department, municipality and locality, looked up
    // in QryPais, QryDpto, QryMpio and QryLoca. Each is fetched once, through
    // provider "DtsPTemporal" of DComConnection, and then searched locally
    // for the life of the module. A code without a row gives "NO EXISTE";
    // a null, empty or zero locality without a row gives "".
    void LocalQuerys(host::SDCOMConnection *DComConnection, const rtl::Variant &Pais,
                     const rtl::Variant &Dpto, const rtl::Variant &Mpio, const rtl::Variant &Loca,
                     QString &NomPais, QString &NomDpto, QString &NomMpio, QString &NomLoca);
    // Asks the server method DiviPol of pDcom with pVrCodigos (a null code
    // goes as 0) and writes answer i, as text, into the field of pDataSet
    // named pStCampos[i]. A non-zero status raises the server's message and
    // writes nothing.
    static void DiviPol(host::SDCOMConnection *pDcom, data::TDataSet *pDataSet,
                        const QList<rtl::Variant> &pVrCodigos, const QStringList &pStCampos);

    // --- components (children of the data module) ------------------------------
    host::SDatabase *DBGnLibre = nullptr; // parameters from the environment
    host::SQuery *QryTemporal = nullptr;  // no connection, no SQL
    host::SClientDataSet *QryPais = nullptr;
    host::SClientDataSet *QryDpto = nullptr;
    host::SClientDataSet *QryMpio = nullptr;
    host::SClientDataSet *QryLoca = nullptr;

protected:
    // Creates the components from their declaration file, gives DBGnLibre
    // its parameters from the environment (SDatabase::ParamsFromEnvironment;
    // a port that is no number raises rtl::EConvertError) and its
    // after-connect event.
    explicit GnDatabase(QObject &owner);
    ~GnDatabase();
    GnDatabase(const GnDatabase &) = delete;
    GnDatabase &operator=(const GnDatabase &) = delete;
};
