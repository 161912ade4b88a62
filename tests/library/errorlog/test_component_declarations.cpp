// The loader of component declarations: every class and key, references
// between components, and refusal of malformed declarations with nothing
// left behind.

#include "library/ComponentDeclarations.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/DataSet.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using componentdecl::CreateComponents;
using componentdecl::EDeclarationError;
using componentdecl::FindComponent;

// Writes a declaration file into the test's scratch folder.
QString WriteDeclarations(const char *name, const QByteArray &json)
{
    // The name becomes part of the file name: "module" gives decl_module.json in the folder that
    // ZNM_TEST_TMP names. Calls with the same name write to the same file.
    const QString path = QDir(qEnvironmentVariable("ZNM_TEST_TMP"))
                             .filePath(QStringLiteral("decl_%1.json").arg(QLatin1String(name)));
    QFile file(path);
    // Truncate matters when a name is used again: a shorter declaration would otherwise keep the
    // tail of the longer one before it. The file is closed, and its data written out, when it goes
    // out of scope on return, before the caller loads the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    return path;
}

// QryUno names DBPrueba, which is declared only after it, so connections can't be resolved while
// the list is read in one pass. The parameter "p_b" differs in case from :P_B in the SQL, and the
// blanks around the SQL lines are there to show that they are kept.
const QByteArray kModule = R"({
  "Components": [
    { "Class": "SQuery", "Name": "QryUno",
      "Connection": "DBPrueba",
      "SQL": ["SELECT A, B", "  FROM T", " WHERE A = :P_A AND B = :P_B  "],
      "Params": [ { "Name": "P_A", "DataType": "ftSmallint" },
                  { "Name": "p_b", "DataType": "ftString", "ParamType": "ptInputOutput" } ],
      "Fields": [ { "Name": "A", "DataType": "ftSmallint", "Required": true },
                  { "Name": "B", "DataType": "ftFixedChar", "Size": 8, "DisplayLabel": "Be" },
                  { "Name": "ID", "DataType": "ftInteger", "AutoIncrement": { "Seed": 5, "Step": 2 } },
                  { "Name": "K", "DataType": "ftInteger", "ReadOnly": true,
                    "ProviderFlags": ["pfInWhere", "pfInKey"] } ],
      "CachedUpdates": true, "UpdateTableName": "T2",
      "SLogSQL": true, "DebugMode": true, "Company": 4 },
    { "Class": "SDatabase", "Name": "DBPrueba", "STransac": true, "SIsolationLevel": 2 },
    { "Class": "SDCOMConnection", "Name": "DCOMPrueba", "ServerName": "Znm.Servidor" },
    { "Class": "SClientDataSet", "Name": "QryRemota",
      "RemoteServer": "DCOMPrueba", "ProviderName": "DtsPTemporal",
      "CommandText": "SELECT * FROM GN_PAISE",
      "Params": [ { "Name": "PSM_COD_EMPR", "DataType": "ftSmallint" } ],
      "Filter": "COD_PAIS = 1", "Filtered": true, "SAuditFields": true },
    { "Class": "TDataSet", "Name": "CdsMemoria",
      "Fields": [ { "Name": "TEXTO", "DataType": "ftMemo" },
                  { "Name": "N", "DataType": "ftAutoInc" } ] }
  ]
})";

// Loads the module declaration once and then reads back each property through the component's own
// getters, so a key that is accepted but not applied shows up here.
TEST(ComponentDeclarations, CreatesEveryClassWithItsKeys)
{
    QObject owner;
    owner.setObjectName(QStringLiteral("DtmPrueba"));
    const QList<QObject *> created = CreateComponents(owner, WriteDeclarations("module", kModule));
    // ASSERT stops the test on a wrong count, since the lookups below rely on all the components
    // being there.
    ASSERT_EQ(created.size(), 5);
    // The returned list and the owner's children must agree in order as well as content:
    // components are added in the order of the declaration, and the owner has them as children.
    EXPECT_EQ(owner.children(), created);

    // The declared name is QryUno; the lookup ignores case. FindComponent throws when there is no
    // match, so the pointers below are used without a null check.
    auto *query = FindComponent<host::SQuery>(owner, QStringLiteral("qryuno"));
    auto *db = FindComponent<host::SDatabase>(owner, QStringLiteral("DBPrueba"));
    EXPECT_EQ(query->SQL(),
              (QStringList{"SELECT A, B", "  FROM T", " WHERE A = :P_A AND B = :P_B  "}));
    // Confirms the forward reference: the query points to the very object created later from the
    // same declaration.
    EXPECT_EQ(query->Connection(), db);
    EXPECT_EQ(query->Params().Count(), 2);
    EXPECT_EQ(query->ParamByName("P_A")->DataType(), data::ftSmallint);
    // P_A declares no ParamType, so this is the default, while P_B below has an explicit
    // ptInputOutput.
    EXPECT_EQ(query->ParamByName("P_A")->ParamType(), data::ptInput);
    EXPECT_EQ(query->ParamByName("P_B")->DataType(), data::ftString);
    EXPECT_EQ(query->ParamByName("P_B")->ParamType(), data::ptInputOutput);
    ASSERT_EQ(query->FieldCount(), 4);
    EXPECT_TRUE(query->FieldByName("A")->Required());
    EXPECT_EQ(query->FieldByName("B")->Size(), 8);
    EXPECT_EQ(query->FieldByName("B")->DisplayLabel(), "Be");
    const data::TField *id = query->FieldByName("ID");
    EXPECT_EQ(id->AutoGenerateValue(), data::arAutoInc);
    EXPECT_EQ(id->AutoIncrementSeed(), 5);
    EXPECT_EQ(id->AutoIncrementStep(), 2);
    // The declaration says nothing about updates for ID; being an auto-increment field is enough
    // to keep it out of them.
    EXPECT_FALSE(id->InUpdate());
    EXPECT_TRUE(query->FieldByName("K")->ReadOnly());
    // The flag names listed in the declaration are combined with OR into one set, and flags that
    // aren't listed are off.
    EXPECT_EQ(query->FieldByName("K")->ProviderFlags(),
              data::TProviderFlags(data::pfInWhere | data::pfInKey));
    EXPECT_TRUE(query->CachedUpdates());
    EXPECT_EQ(query->UpdateTableName(), "T2");
    EXPECT_TRUE(query->SLogSQL());
    EXPECT_TRUE(query->DebugMode());
    EXPECT_EQ(query->Company(), 4);
    EXPECT_TRUE(db->STransac());
    EXPECT_EQ(db->SIsolationLevel(), 2);
    // Loading only sets properties. The connection must stay closed, so declarations can be loaded
    // without a database.
    EXPECT_FALSE(db->Connected());

    auto *server = FindComponent<host::SDCOMConnection>(owner, QStringLiteral("DCOMPrueba"));
    EXPECT_EQ(server->ServerName(), "Znm.Servidor");
    auto *client = FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryRemota"));
    EXPECT_EQ(client->RemoteServer(), server);
    EXPECT_EQ(client->ProviderName(), "DtsPTemporal");
    EXPECT_EQ(client->CommandText(), "SELECT * FROM GN_PAISE");
    EXPECT_EQ(client->ParamByName("PSM_COD_EMPR")->DataType(), data::ftSmallint);
    EXPECT_EQ(client->Filter(), "COD_PAIS = 1");
    EXPECT_TRUE(client->Filtered());
    EXPECT_TRUE(client->SAuditFields());

    auto *memory = FindComponent<data::TDataSet>(owner, QStringLiteral("CdsMemoria"));
    EXPECT_EQ(memory->FieldByName("TEXTO")->DataType(), data::ftMemo);
    // The declaration creates the fields but no storage, so the dataset has to be created before a
    // record can be added.
    memory->CreateDataSet();
    // Gives a value for TEXTO only. N is an ftAutoInc field and fills itself, starting at 1.
    memory->AppendRecord({rtl::Variant("x")});
    EXPECT_EQ(memory->FieldByName("N")->AsInteger(), 1);
}

// References may name a component that the owner had before the file.
TEST(ComponentDeclarations, ReferenceToAnEarlierComponentOfTheOwner)
{
    QObject owner;
    // Exists before the load and isn't in the declaration, so the reference can be resolved only
    // by searching the owner's existing children.
    auto *db = new host::SDatabase(&owner);
    db->setObjectName(QStringLiteral("DBGnLibre"));
    CreateComponents(owner, WriteDeclarations("earlier", R"({"Components": [
        {"Class": "SQuery", "Name": "QryTemporal", "Connection": "DBGnLibre"}]})"));
    EXPECT_EQ(FindComponent<host::SQuery>(owner, "QryTemporal")->Connection(), db);
}

// Each row breaks one rule, and the load must be all or nothing. In the "duplicate" row the first
// component is valid on its own, yet it must be gone too once the second is refused; the names "Q"
// and "q" clash because case is ignored.
TEST(ComponentDeclarations, RefusesMalformedDeclarationsLeavingNothing)
{
    struct Row
    {
        const char *name;
        const char *json;
        // A fragment to be found somewhere in the message, not the whole of it. It is stored as
        // UTF-8, so accented words need fromUtf8 when compared.
        const char *fault;
    } rows[] = {
        {"syntax", R"({"Components": [)", "JSON no válido"},
        {"no list", R"({"Componentes": []})", "clave desconocida 'Componentes'"},
        {"class", R"({"Components": [{"Class": "TQuery", "Name": "Q"}]})",
         "clase desconocida 'TQuery'"},
        {"no name", R"({"Components": [{"Class": "SQuery"}]})", "componente sin Name"},
        {"duplicate", R"({"Components": [{"Class": "SQuery", "Name": "Q"},
                                         {"Class": "TDataSet", "Name": "q"}]})",
         "el nombre ya existe"},
        {"taken", R"({"Components": [{"Class": "SQuery", "Name": "Previo"}]})",
         "el nombre ya existe"},
        {"key", R"({"Components": [{"Class": "SQuery", "Name": "Q", "Conection": "X"}]})",
         "la clase SQuery no tiene la propiedad 'Conection'"},
        {"key of class", R"({"Components": [{"Class": "TDataSet", "Name": "Q", "SQL": []}]})",
         "SQL es solo de SQuery"},
        {"type", R"({"Components": [{"Class": "TDataSet", "Name": "Q",
                     "Fields": [{"Name": "A", "DataType": "ftTexto"}]}]})",
         "tipo de dato desconocido 'ftTexto'"},
        {"field key", R"({"Components": [{"Class": "TDataSet", "Name": "Q",
                          "Fields": [{"Name": "A", "DataType": "ftString", "Tamano": 3}]}]})",
         "clave desconocida 'Tamano' en un campo"},
        {"param", R"({"Components": [{"Class": "SQuery", "Name": "Q", "SQL": ["SELECT :A"],
                      "Params": [{"Name": "B", "DataType": "ftString"}]}]})",
         "el parámetro 'B' no está en el SQL"},
        {"reference", R"({"Components": [{"Class": "SQuery", "Name": "Q", "Connection": "DBX"}]})",
         "Connection 'DBX' no existe"},
        {"reference class", R"({"Components": [{"Class": "SQuery", "Name": "Q",
                                "Connection": "Previo"}]})",
         "Connection 'Previo' es de la clase TDataSet"},
        {"value", R"({"Components": [{"Class": "SQuery", "Name": "Q", "SLogSQL": [1]}]})",
         "valor no válido para la propiedad 'SLogSQL'"},
        {"filter", R"({"Components": [{"Class": "TDataSet", "Name": "Q", "Filtered": "si"}]})",
         "Filtered debe ser true o false"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QObject owner;
        // Stands for what the owner had before the load. The "taken" row clashes with its name,
        // and the "reference class" row points a Connection at it to get the wrong class.
        auto *previous = new data::TDataSet(&owner);
        previous->setObjectName(QStringLiteral("Previo"));
        // Every row writes to the same file, so the row's name shown by SCOPED_TRACE, not the
        // path, tells which declaration failed.
        const QString path = WriteDeclarations("bad", row.json);
        try {
            CreateComponents(owner, path);
            ADD_FAILURE() << "loaded";
        } catch (const EDeclarationError &e) {
            // Errors begin with the path of the declaration file, followed by the particular
            // fault, so a message shows where to look.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Declaraciones '%1'").arg(path)));
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.fault)))
                << e.Message().toStdString();
        }
        // The earlier component must survive and be the only child: a refused load removes what it
        // created and nothing else.
        EXPECT_EQ(owner.children(), QList<QObject *>{previous});
    }
}

TEST(ComponentDeclarations, MissingFileAndComponentAreNamed)
{
    QObject owner;
    // A path starting with ":/" is looked up among the resources built into the program, not on
    // disk. A resource that doesn't exist raises the same exception type as a malformed
    // declaration.
    EXPECT_THROW(CreateComponents(owner, QStringLiteral(":/datamodules/NoExiste.json")),
                 EDeclarationError);
    // Without a template argument the lookup is by name only, and a miss still throws.
    EXPECT_THROW(FindComponent(owner, QStringLiteral("Nada")), EDeclarationError);
    auto *ds = new data::TDataSet(&owner);
    ds->setObjectName(QStringLiteral("Cds"));
    EXPECT_EQ(FindComponent<data::TDataSet>(owner, QStringLiteral("CDS")), ds);
    // The name matches but the class doesn't: the component is a plain TDataSet. That is an error
    // as well, not a null result, so a caller never receives a pointer of the wrong type.
    EXPECT_THROW(FindComponent<host::SQuery>(owner, QStringLiteral("Cds")), EDeclarationError);
}

} // namespace
