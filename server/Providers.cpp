// The providers of the built-in server: each serves a fixed list of
// command texts, runs its own statement for each and declares the result's
// fields from the catalogue.

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "server/Catalog.h"
#include "server/ServerImpl.h"
#include "server/SqlValues.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace server {

namespace {

// One statement that a provider serves. The client's text is only a key: it is matched against
// Text, and Sql is what runs, so the two may differ, as in the first DtsPQBE entry, whose Sql adds
// an ORDER BY. RunProvider builds the statement from Sql, then OptionalClause if its parameter has
// a value, then OrderBy.
struct Command
{
    // Compared without regard to case; several entries may share a provider, one for each text it
    // serves.
    QString Provider;
    QString Text;                // as a client sends it; compared after Normalised()
    QString Sql;                 // what the server runs
    QString Table;               // whose catalogue declares the result's columns
    // Written without the colon, which RunProvider puts in front when it binds them.
    QStringList Params;          // required, bound by name
    QString OptionalParam = {};  // bound only when the client assigned it ...
    QString OptionalClause = {}; // ... adding this condition
    // Kept apart from Sql because OptionalClause has to go in before it. It begins with a blank,
    // since the parts are joined as they stand.
    QString OrderBy = {};
};

// Runs of blanks, tabs and line breaks become one blank; ASCII letters
// lower case; no blanks at either end.
QString Normalised(const QString &text)
{
    // For example, " Select  *\n from GN_PAISE " becomes "select * from gn_paise". Blanks are
    // shortened but not removed, so "a,b" and "a, b" remain different texts.
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (QChar c : text) {
        if (c.unicode() <= 32) {
            // The blank is only noted here and written before the next character. Leading blanks,
            // met while out is empty, and trailing ones, which no character follows, therefore
            // leave nothing.
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        // Adding 32 takes 'S' (83) to 's' (115). Letters outside A to Z pass unchanged, so an
        // accented letter has to match in its case too.
        out += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    }
    return out;
}

// The fixed list that decides what clients may run. A new statement needs an entry here, and its
// result columns must be in the catalogue under Table, or RunProvider raises an error.
const QList<Command> &Commands()
{
    // Built on the first call and constant from then on, so the pointers that FindCommand hands
    // out stay valid between calls.
    static const QList<Command> commands{
        {QStringLiteral("DtsPQBE"),
         QStringLiteral("select cod_empr from gn_empre"),
         QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"),
         QStringLiteral("GN_EMPRE"),
         {}},
        {QStringLiteral("DtsPQBE"),
         QStringLiteral("select * from gn_empre where cod_empr = :codempr"),
         QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR"),
         QStringLiteral("GN_EMPRE"),
         {QStringLiteral("CODEMPR")}},
        {QStringLiteral("DtsPNmPrepa"),
         QStringLiteral("select * from nm_prepa\nwhere cod_empr = :codempr\n  and ano_pres = "
                        ":anopres\n  and sec_pres = :secpres"),
         QStringLiteral("SELECT * FROM NM_PREPA WHERE COD_EMPR = :CODEMPR AND ANO_PRES = "
                        ":ANOPRES AND SEC_PRES = :SECPRES"),
         QStringLiteral("NM_PREPA"),
         {QStringLiteral("CODEMPR"), QStringLiteral("ANOPRES"), QStringLiteral("SECPRES")}},
        {QStringLiteral("DtsPGnDloge"),
         QString(),
         QStringLiteral("SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, "
                        "TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = "
                        ":PIN_RMT_LOGP"),
         QStringLiteral("GN_DLOGE"),
         {QStringLiteral("PSM_COD_EMPR"), QStringLiteral("PIN_RMT_LOGP")},
         QStringLiteral("PST_COD_PROG"),
         QStringLiteral(" AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))"),
         QStringLiteral(" ORDER BY RMT_ERRO")},
        {QStringLiteral("DtsPTemporal"),
         QStringLiteral("select * from gn_paise"),
         QStringLiteral("select * from gn_paise"),
         QStringLiteral("gn_paise"),
         {}},
        {QStringLiteral("DtsPTemporal"),
         QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
         QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
         QStringLiteral("gn_divip"),
         {}},
        {QStringLiteral("DtsPTemporal"),
         QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                        "cod_mpio  >  0 and cod_loca = 0"),
         QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                        "cod_mpio  >  0 and cod_loca = 0"),
         QStringLiteral("gn_divip"),
         {}},
        {QStringLiteral("DtsPTemporal"),
         QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where "
                        "cod_loca > 0"),
         QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where "
                        "cod_loca > 0"),
         QStringLiteral("gn_divip"),
         {}},
    };
    return commands;
}

// Tells an unknown provider from a known one asked for a text it does not serve, so that
// RunProvider can report each case with its own message.
bool IsProvider(const QString &name)
{
    // This provider has no entry in Commands(): it is recognised by name here, and FindCommand
    // then finds no text for it.
    if (name.compare(QLatin1String("DtsPInsertar"), Qt::CaseInsensitive) == 0)
        return true;
    for (const Command &c : Commands())
        if (c.Provider.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the entry whose provider and normalised text both match, or null when there is none. A
// text of nothing but blanks normalises to an empty one, so it matches an entry without command
// text, such as that of DtsPGnDloge.
const Command *FindCommand(const QString &provider, const QString &text)
{
    const QString wanted = Normalised(text);
    for (const Command &c : Commands())
        if (c.Provider.compare(provider, Qt::CaseInsensitive) == 0 && Normalised(c.Text) == wanted)
            return &c;
    return nullptr;
}

} // namespace

namespace {

// A provider's statement run, positioned before its first row, with the
// result's columns as the catalogue declares them.
struct ProviderResult
{
    QSqlQuery Query;
    QList<const ColumnDef *> Columns;
};

// Shared by ProviderGetData and ProviderStream: finds the command, binds its parameters, executes
// it and pairs each result column with its catalogue definition. Every refusal is raised before
// the caller has read a row. Columns follows the order of the result, so index i means the same
// column in Query and in Columns.
ProviderResult RunProvider(const QSqlDatabase &db, const QString &progId, const QString &provider,
                           const QString &commandText, const data::TParams &params)
{
    if (!IsProvider(provider))
        throw rtl::EDatabaseError(
            QStringLiteral("El servidor de aplicaciones %1 no tiene el proveedor \"%2\"")
                .arg(progId, provider));
    const Command *command = FindCommand(provider, commandText);
    if (!command)
        throw rtl::EDatabaseError(
            QStringLiteral("El proveedor %1 no atiende la consulta \"%2\"; no se ejecutó")
                .arg(provider, commandText.simplified()));

    // A parameter that is absent and one that is null count alike as unassigned: an error for a
    // required one, no extra condition for the optional one.
    auto value = [&](const QString &name) -> const data::TParam * {
        const data::TParam *p = params.FindParam(name);
        return p && !p->IsNull() ? p : nullptr;
    };
    const data::TParam *optional =
        command->OptionalParam.isEmpty() ? nullptr : value(command->OptionalParam);
    // The extra condition must come before the ordering. With PST_COD_PROG assigned, the
    // DtsPGnDloge statement ends in "... AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))
    // ORDER BY RMT_ERRO"; without it, the ordering follows the RMT_LOGP condition directly.
    const QString sql =
        command->Sql + (optional ? command->OptionalClause : QString()) + command->OrderBy;

    const QString operation = QStringLiteral("Proveedor %1").arg(provider);
    // Forward only: the rows are read one at a time, never all held.
    ProviderResult result{data::PrepareChecked(db, sql, operation), {}};
    QSqlQuery &query = result.Query;
    for (const QString &name : command->Params) {
        const data::TParam *p = value(name);
        if (!p)
            throw rtl::EDatabaseError(
                QStringLiteral("El proveedor %1 necesita el parámetro %2").arg(provider, name));
        query.bindValue(QLatin1Char(':') + name, ToSqlValue(p->Value()));
    }
    // Bound under the same test that added the clause, because without the clause the statement
    // has no such placeholder.
    if (optional)
        query.bindValue(QLatin1Char(':') + command->OptionalParam, ToSqlValue(optional->Value()));
    data::ExecChecked(query, operation);

    // The types come from the catalogue, not from the database driver. A "select *" therefore
    // fails here when the table has a column that the catalogue lacks, even if the client would
    // not use it.
    const TableDef *table = FindTable(command->Table);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const ColumnDef *c = table->FindColumn(record.fieldName(i));
        if (!c)
            throw rtl::EDatabaseError(
                QStringLiteral("El proveedor %1: la columna %2 no está en el catálogo de %3")
                    .arg(provider, record.fieldName(i), table->Name));
        result.Columns << c;
    }
    return result;
}

} // namespace

// The statement runs before the dataset is touched, so a refused command leaves its old records in
// place. A field that the result lacks is found only after the records were cleared, and then the
// dataset stays empty.
void NmPrgseServer::ProviderGetData(const QString &provider, const QString &commandText,
                                    const data::TParams &params, data::TDataSet &into)
{
    ProviderResult result =
        RunProvider(m_connection.Database(), m_progId, provider, commandText, params);
    const QList<const ColumnDef *> &columns = result.Columns;

    // A dataset without fields gets the result's; one with fields takes the
    // columns of their names.
    into.ClearRecords();
    // For each dataset field, the index of the result column that feeds it. If the result is
    // COD_PAIS, COD_DPTO, NOM_MPIO and the dataset has NOM_MPIO and COD_PAIS, it holds 2 and 0,
    // and COD_DPTO is not loaded.
    QList<int> sourceOf;
    if (into.FieldCount() == 0) {
        for (int i = 0; i < columns.size(); ++i) {
            into.AddField(columns[i]->Name, columns[i]->Type, columns[i]->Size,
                          columns[i]->Required);
            sourceOf << i;
        }
    } else {
        for (data::TField *f : into.Fields()) {
            int source = -1;
            for (int i = 0; i < columns.size() && source < 0; ++i)
                if (columns[i]->Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                    source = i;
            if (source < 0)
                throw rtl::EDatabaseError(
                    QStringLiteral("El proveedor %1 no devuelve el campo '%2'")
                        .arg(provider, f->FieldName()));
            sourceOf << source;
        }
    }
    while (result.Query.next()) {
        std::vector<rtl::Variant> row;
        row.reserve(size_t(sourceOf.size()));
        // The values go in the order of the dataset's fields, and each is converted by the
        // catalogue's type of its source column.
        for (int source : std::as_const(sourceOf))
            row.push_back(ColumnValue(result.Query.value(source), columns[source]->Type));
        into.AppendLoadedRecord(std::move(row));
    }
}

// Gives the sink the whole result in the statement's own column order, without the matching by
// name that ProviderGetData does.
void NmPrgseServer::ProviderStream(const QString &provider, const QString &commandText,
                                   const data::TParams &params, appserver::IRowSink &sink)
{
    ProviderResult result =
        RunProvider(m_connection.Database(), m_progId, provider, commandText, params);
    QList<appserver::FieldDef> fields;
    for (const ColumnDef *c : std::as_const(result.Columns)) {
        appserver::FieldDef f;
        f.Name = c->Name;
        f.Type = c->Type;
        f.Size = c->Size;
        f.Required = c->Required;
        fields << f;
    }
    // Sent once and before the first row, so the sink learns the columns even when the result has
    // no rows.
    sink.Fields(fields);
    while (result.Query.next()) {
        std::vector<rtl::Variant> row;
        row.reserve(size_t(fields.size()));
        for (int i = 0; i < result.Columns.size(); ++i)
            row.push_back(ColumnValue(result.Query.value(i), result.Columns[i]->Type));
        sink.Row(std::move(row));
    }
}

} // namespace server
