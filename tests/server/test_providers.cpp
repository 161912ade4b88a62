// Providers serve exactly the statements the module sends them, with the
// fields the catalogue declares, and refuse everything else unrun.

#include "ServerTest.h"

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

namespace {

using data::TDataSet;
using data::TParams;
using rtl::Variant;

// Written in lower case with line breaks; NmPrepaServesTheBudgetHeaderOrNothing also sends the
// same statement in capitals with other blanks and expects it to be served alike.
const QString kNmPrepaQuery = QStringLiteral("select * from nm_prepa\n"
                                             "where cod_empr = :codempr\n"
                                             "  and ano_pres = :anopres\n"
                                             "  and sec_pres = :secpres");

// Each TEST_P of this fixture runs once for every engine the suite is instantiated with, so the
// expected rows, types and messages must hold on all of them.
class ProvidersTest : public servertest::ServerTest
{
protected:
    // Asks a provider for its rows into a fresh dataset, opened.
    std::unique_ptr<TDataSet> Fetch(const QString &provider, const QString &command,
                                    const TParams &params = TParams())
    {
        // The provider fills the dataset before Open, so the caller gets rows it can read at once.
        // If the provider throws, the unique_ptr frees the dataset and the exception reaches the
        // test.
        auto into = std::make_unique<TDataSet>();
        Server().ProviderGetData(provider, command, params, *into);
        into->Open();
        return into;
    }

    // The three key values of kNmPrepaQuery, as smallint inputs. The names are in capitals while
    // the query writes :codempr, so these tests also rely on parameters being matched without
    // regard to case.
    static TParams Budget(int16_t company, int16_t year, int16_t sequence)
    {
        TParams p;
        p.CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput)
            ->SetAsSmallInt(company);
        p.CreateParam(data::ftSmallint, QStringLiteral("ANOPRES"), data::ptInput)
            ->SetAsSmallInt(year);
        p.CreateParam(data::ftSmallint, QStringLiteral("SECPRES"), data::ptInput)
            ->SetAsSmallInt(sequence);
        return p;
    }

    // Reads one field from every row, in the order served, so comparing the result with a list
    // checks the row order as well as the values. Values are trimmed, so padding never causes a
    // mismatch. The dataset is left at its end; call First before reading it again.
    static QStringList Column(TDataSet &ds, const QString &field)
    {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field)->AsString().trimmed();
        return values;
    }

    // Only the company, session, program and text vary; the user, dates and thread are the same in
    // every line. RMT_ERRO is left out of the column list because the database generates it. The
    // program and text go inside quoted literals, so they must not contain an apostrophe.
    void InsertLogLine(int company, int session, const char *program, const char *text)
    {
        // The last arg call takes both strings together, so a %1 inside the program name would not
        // be replaced by the text. The numbers go first because arg fills the lowest markers left.
        Exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                            "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES "
                            "('ADMIN', '2026-01-05T10:00:00.000', 'A', %1, %2, 'ADMIN', '%3', "
                            "'2026-01-05T00:00:00.000', 0, '%4')")
                 .arg(company)
                 .arg(session)
                 .arg(QLatin1String(program), QString::fromUtf8(text)));
    }
};

TEST_P(ProvidersTest, NmPrepaServesTheBudgetHeaderOrNothing)
{
    auto found = Fetch(QStringLiteral("DtsPNmPrepa"), kNmPrepaQuery, Budget(1, 2026, 1));
    // An ASSERT, because the field checks below need a current row to read.
    ASSERT_EQ(found->RecordCount(), 1);
    EXPECT_EQ(found->FieldCount(), 13);
    EXPECT_EQ(found->Field(0)->FieldName(), QStringLiteral("ACT_USUA"));
    // The field is an integer although Budget sends the key as a smallint: the type served does
    // not follow the type of the parameter.
    EXPECT_EQ(found->FieldByName(QStringLiteral("SEC_PRES"))->DataType(), data::ftInteger);
    EXPECT_EQ(found->FieldByName(QStringLiteral("DES_PRES"))->AsString(),
              QStringLiteral("Presupuesto de nómina 2026 - versión 1"));
    EXPECT_EQ(found->FieldByName(QStringLiteral("SMM_PRES"))->AsFloat(), 1423500.0);
    EXPECT_EQ(found->FieldByName(QStringLiteral("FEC_PRES"))->AsDateTime(),
              rtl::EncodeDate(2025, 12, 1));

    // A key that matches no budget, here sequence 7, gives an empty dataset and not an error.
    EXPECT_EQ(
        Fetch(QStringLiteral("DtsPNmPrepa"), kNmPrepaQuery, Budget(1, 2026, 7))->RecordCount(), 0);
    // Blanks, line breaks and case do not matter.
    EXPECT_EQ(Fetch(QStringLiteral("dtspnmprepa"),
                    QStringLiteral("SELECT *   FROM NM_PREPA WHERE COD_EMPR = :CODEMPR\r\n AND "
                                   "ANO_PRES = :ANOPRES AND SEC_PRES = :SECPRES "),
                    Budget(2, 2026, 1))
                  ->RecordCount(),
              1);
}

TEST_P(ProvidersTest, QbeServesCompanyCodesAndTheCompany)
{
    // One provider can serve several statements: this one has no parameters, and the one further
    // down takes the company code.
    auto codes = Fetch(QStringLiteral("DtsPQBE"), QStringLiteral("select cod_empr from gn_empre"));
    EXPECT_EQ(Column(*codes, QStringLiteral("COD_EMPR")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(codes->Field(0)->DataType(), data::ftSmallint);

    TParams p;
    p.CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput)->SetAsSmallInt(1);
    auto company = Fetch(QStringLiteral("DtsPQBE"),
                         QStringLiteral("select * from gn_empre where cod_empr = :codempr"), p);
    ASSERT_EQ(company->RecordCount(), 1);
    EXPECT_EQ(company->FieldByName(QStringLiteral("NOM_EMPR"))->AsString(),
              QStringLiteral("COMPAÑÍA ANDINA DE SERVICIOS S.A."));
    EXPECT_EQ(company->FieldByName(QStringLiteral("NIT_EMPR"))->AsString(),
              QStringLiteral("900123456-7"));
    const data::TField *logo = company->FieldByName(QStringLiteral("BMP_REPO"));
    EXPECT_EQ(logo->DataType(), data::ftBlob);
    // AsString holds the blob with one character per byte, so toLatin1 gives the bytes back: 0x89
    // is U+0089 in the string and 0x89 again here. Text decoding would have lost that first byte.
    // The eight bytes compared are the PNG signature.
    EXPECT_TRUE(logo->AsString().toLatin1().startsWith("\x89PNG\r\n\x1a\n"));
}

TEST_P(ProvidersTest, GnDlogeServesTheRunsLinesInOrder)
{
    // Lines two and three each differ from the wanted run in just one key, the session or the
    // company, so a filter that ignored either would let one through. The fourth differs only in
    // its program, which matters for the second fetch.
    InsertLogLine(1, 500, "ZNMPRGSE", "primero");
    InsertLogLine(1, 501, "ZNMPRGSE", "otra sesión");
    InsertLogLine(2, 500, "ZNMPRGSE", "otra empresa");
    InsertLogLine(1, 500, "ZNMLIQUI", "otro programa");
    InsertLogLine(1, 500, "ZNMPRGSE", "último");

    TParams p;
    p.CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"), data::ptInput)
        ->SetAsSmallInt(1);
    p.CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP"), data::ptInput)
        ->SetAsInteger(500);
    // Created without a value, which asks for the lines of every program; that is why "otro
    // programa" is in the first result and not in the second.
    p.CreateParam(data::ftString, QStringLiteral("PST_COD_PROG"), data::ptInput);
    // No command text is sent: this provider is driven by its parameters alone.
    auto all = Fetch(QStringLiteral("DtsPGnDloge"), QString(), p);
    EXPECT_EQ(Column(*all, QStringLiteral("TXT_ERRO")),
              (QStringList{QStringLiteral("primero"), QStringLiteral("otro programa"),
                           QStringLiteral("último")}));
    // The whole list is compared, so an extra, missing or reordered field fails. ACT_USUA,
    // ACT_HORA, ACT_ESTA and RMT_THRD are stored by InsertLogLine but not served.
    QStringList names;
    for (const data::TField *f : all->Fields())
        names << f->FieldName();
    EXPECT_EQ(names, (QStringList{QStringLiteral("COD_EMPR"), QStringLiteral("RMT_LOGP"),
                                  QStringLiteral("COD_USUA"), QStringLiteral("COD_PROG"),
                                  QStringLiteral("FEC_PROC"), QStringLiteral("RMT_ERRO"),
                                  QStringLiteral("TXT_ERRO")}));

    // The company and session set above stay in p, so only the program filter is new. The lines
    // were stored with ZNMPRGSE, so the lower-case value shows that the filter ignores case.
    p.ParamByName(QStringLiteral("PST_COD_PROG"))->SetAsString(QStringLiteral("znmprgse"));
    auto one = Fetch(QStringLiteral("DtsPGnDloge"), QString(), p);
    EXPECT_EQ(Column(*one, QStringLiteral("TXT_ERRO")),
              (QStringList{QStringLiteral("primero"), QStringLiteral("último")}));
}

TEST_P(ProvidersTest, TemporalServesThePoliticalDivisionLookups)
{
    // Each statement must return the value in contains and must not return the one in lacks. For
    // the gn_divip rows, lacks is a name from another level of the division, so a condition that
    // was dropped would show: departments without MEDELLÍN, municipalities without CHAPINERO,
    // localities without MEDELLÍN.
    struct Row
    {
        QString command;
        QString field;
        QString contains;
        QString lacks;
    } rows[] = {
        {QStringLiteral("select * from gn_paise"), QStringLiteral("nom_pais"),
         QStringLiteral("PERÚ"), QStringLiteral("-")},
        {QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
         QStringLiteral("nom_mpio"), QStringLiteral("ANTIOQUIA"), QStringLiteral("MEDELLÍN")},
        {QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                        "cod_mpio  >  0 and cod_loca = 0"),
         QStringLiteral("nom_mpio"), QStringLiteral("MEDELLÍN"), QStringLiteral("CHAPINERO")},
        {QStringLiteral("select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where "
                        "cod_loca > 0"),
         QStringLiteral("nom_mpio"), QStringLiteral("CHAPINERO"), QStringLiteral("MEDELLÍN")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command.toStdString());
        auto ds = Fetch(QStringLiteral("DtsPTemporal"), row.command);
        const QStringList names = Column(*ds, row.field);
        // QStringList::contains compares whole elements, so a name that merely includes the text
        // does not count.
        EXPECT_TRUE(names.contains(row.contains));
        EXPECT_FALSE(names.contains(row.lacks));
    }
    auto countries =
        Fetch(QStringLiteral("DtsPTemporal"), QStringLiteral("select * from gn_paise"));
    EXPECT_EQ(countries->FieldByName(QStringLiteral("cod_pais"))->DataType(), data::ftSmallint);
    // QString equality is case-sensitive, so this provider names its fields in lower case, unlike
    // the ACT_USUA of DtsPNmPrepa.
    EXPECT_EQ(countries->Field(0)->FieldName(), QStringLiteral("cod_pais"));
}

TEST_P(ProvidersTest, RefusesWhatItDoesNotServeAndRunsNothing)
{
    // Counted before and after the refusals: if the delete in the first row had run, the two
    // counts would differ.
    const qlonglong companies = Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE"));
    // The cases are a statement that changes data, a statement DtsPNmPrepa does not serve, one
    // that DtsPQBE serves but DtsPInsertar does not, an unknown provider, and a served statement
    // sent without its parameters. That last one names CODEMPR, the first parameter in the query.
    struct Row
    {
        const char *provider;
        const char *command;
        const char *message;
    } rows[] = {
        {"DtsPQBE", "delete from gn_empre",
         "El proveedor DtsPQBE no atiende la consulta \"delete from gn_empre\"; no se ejecutó"},
        {"DtsPNmPrepa", "select * from gn_empre",
         "El proveedor DtsPNmPrepa no atiende la consulta \"select * from gn_empre\"; no se "
         "ejecutó"},
        {"DtsPInsertar", "select cod_empr from gn_empre",
         "El proveedor DtsPInsertar no atiende la consulta \"select cod_empr from gn_empre\"; no "
         "se ejecutó"},
        {"DtsPNoExiste", "select cod_empr from gn_empre",
         "El servidor de aplicaciones ZNmPrgse.ZNmPrgseDmr no tiene el proveedor "
         "\"DtsPNoExiste\""},
        {"DtsPNmPrepa",
         "select * from nm_prepa where cod_empr = :codempr and ano_pres = "
         ":anopres and sec_pres = :secpres",
         "El proveedor DtsPNmPrepa necesita el parámetro CODEMPR"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.command);
        TDataSet into;
        try {
            Server().ProviderGetData(QString::fromLatin1(row.provider),
                                     QString::fromLatin1(row.command), TParams(), into);
            // Reached only when the provider did not throw. ADD_FAILURE does not stop the loop, so
            // the remaining rows are still tried.
            ADD_FAILURE() << "served";
        } catch (const rtl::EDatabaseError &e) {
            // The full text is compared, including the quoted statement. It is decoded as UTF-8
            // because of its accents, while the provider names and commands are plain ASCII.
            EXPECT_EQ(e.Message(), QString::fromUtf8(row.message));
        }
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), companies);
}

TEST_P(ProvidersTest, FillsTheFieldsADatasetAlreadyHas)
{
    // Fields declared beforehand are filled and not added again, so the count stays at one after
    // the fetch.
    TDataSet declared;
    declared.AddField(QStringLiteral("COD_EMPR"), data::ftSmallint);
    Server().ProviderGetData(QStringLiteral("DtsPQBE"),
                             QStringLiteral("select cod_empr from gn_empre"), TParams(), declared);
    declared.Open();
    EXPECT_EQ(declared.FieldCount(), 1);
    EXPECT_EQ(Column(declared, QStringLiteral("COD_EMPR")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    // The result has COD_EMPR but no NOM_EMPR, so the declared field cannot be filled, and the
    // provider must raise an error.
    TDataSet wrong;
    wrong.AddField(QStringLiteral("NOM_EMPR"), data::ftString, 60);
    EXPECT_THROW(Server().ProviderGetData(QStringLiteral("DtsPQBE"),
                                          QStringLiteral("select cod_empr from gn_empre"),
                                          TParams(), wrong),
                 rtl::EDatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProvidersTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
