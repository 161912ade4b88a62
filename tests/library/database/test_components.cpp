// The components of the database topic as the data module creates them,
// DBGnLibre's parameters from the environment and the after-connect
// handler's choice of connection.
#include "library/UGnLibre.h"
#include "tests/library/database/LibDbSupport.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

using libdb_test::ScopedEnv;

// No ZNM_DB_* setting of the machine running the tests leaks in.
struct CleanDbEnvironment
{
    // A null QString unsets the variable, where an empty text would leave it set.
    ScopedEnv driver{"ZNM_DB_DRIVER", QString()};
    ScopedEnv name{"ZNM_DB_NAME", QString()};
    ScopedEnv host{"ZNM_DB_HOST", QString()};
    ScopedEnv port{"ZNM_DB_PORT", QString()};
    ScopedEnv user{"ZNM_DB_USER", QString()};
    ScopedEnv password{"ZNM_DB_PASSWORD", QString()};
};

TEST(GnDatabaseComponents, AreChildrenOfTheDataModuleUnderTheirNames)
{
    // Must come before the module, which reads these variables while it is being constructed.
    CleanDbEnvironment env;
    TDtmGnLibre module;
    const struct
    {
        const char *name;
        QObject *component;
    } rows[] = {
        {"DBGnLibre", module.DBGnLibre}, {"QryTemporal", module.QryTemporal},
        {"QryPais", module.QryPais},     {"QryDpto", module.QryDpto},
        {"QryMpio", module.QryMpio},     {"QryLoca", module.QryLoca},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Stops the test on a null pointer, which the next lines would dereference.
        ASSERT_NE(row.component, nullptr);
        EXPECT_EQ(row.component->objectName(), QString::fromLatin1(row.name));
        // Being the parent, the module deletes these components with itself.
        EXPECT_EQ(row.component->parent(), &module);
    }

    EXPECT_FALSE(module.DBGnLibre->STransac());
    EXPECT_EQ(module.DBGnLibre->SIsolationLevel(), 0);
    EXPECT_FALSE(module.DBGnLibre->Connected());
    // QryTemporal starts without a connection or a statement, so code that uses it has to supply
    // both.
    EXPECT_EQ(module.QryTemporal->Connection(), nullptr);
    EXPECT_TRUE(module.QryTemporal->SQL().isEmpty());
    EXPECT_FALSE(module.QryTemporal->SLogSQL());
}

TEST(GnDatabaseComponents, LookupDatasetsCarryTheirStatementsAndFilters)
{
    CleanDbEnvironment env;
    TDtmGnLibre module;
    // What each lookup dataset must hold straight after construction; nothing here opens one, so
    // the fields come from the module and not from a query. QryLoca has no fields at that point,
    // hence its empty list.
    const struct
    {
        host::SClientDataSet *dataSet;
        const char *commandText;
        const char *filter;
        const char *fields; // name:label, in order
    } rows[] = {
        {module.QryPais, "select * from gn_paise", "cod_pais > 0",
         "cod_pais:Pais nom_pais:Nombre_Pais abr_pais:abr_pais ind_pais:ind_pais "
         "cod_mone:cod_mone act_usua:act_usua act_hora:act_hora act_esta:act_esta"},
        {module.QryDpto, "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
         "cod_dpto > 0", "cod_dpto:cod_dpto nom_mpio:Nombre_Departamento cod_pais:cod_pais"},
        {module.QryMpio,
         "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 and "
         "cod_loca = 0",
         "cod_mpio > 0", "cod_pais:cod_pais cod_dpto:cod_dpto cod_mpio:cod_mpio nom_mpio:nom_mpio"},
        {module.QryLoca,
         "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
         "cod_loca > 0", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.dataSet->objectName().toStdString());
        EXPECT_EQ(row.dataSet->CommandText(), QString::fromLatin1(row.commandText));
        EXPECT_EQ(row.dataSet->Filter(), QString::fromLatin1(row.filter));
        EXPECT_TRUE(row.dataSet->Filtered());
        EXPECT_EQ(row.dataSet->Company(), 0);
        EXPECT_FALSE(row.dataSet->SAuditFields());
        QStringList fields;
        // Builds one "name:label" entry per field, in the dataset's own order. Blanks in a label
        // become underscores because blanks separate the entries: nom_pais labelled "Nombre Pais"
        // gives "nom_pais:Nombre_Pais".
        for (const data::TField *f : row.dataSet->Fields())
            fields << f->FieldName() + QLatin1Char(':') +
                          QString(f->DisplayLabel()).replace(QLatin1Char(' '), QLatin1Char('_'));
        EXPECT_EQ(fields.join(QLatin1Char(' ')), QString::fromLatin1(row.fields));
    }
    EXPECT_EQ(module.QryPais->FieldByName(QStringLiteral("nom_pais"))->Size(), 40);
    EXPECT_EQ(module.QryDpto->FieldByName(QStringLiteral("nom_mpio"))->Size(), 30);
    EXPECT_EQ(module.QryPais->FieldByName(QStringLiteral("cod_pais"))->DataType(),
              data::ftSmallint);
}

TEST(GnDatabaseComponents, DBGnLibreTakesItsParametersFromTheEnvironment)
{
    CleanDbEnvironment env;
    {
        // In a block of its own, so that this module is gone before the variables are set.
        TDtmGnLibre module;
        // Not the design-time "MSSQL": the environment's default driver.
        EXPECT_EQ(module.DBGnLibre->GetDriverName(), QStringLiteral("SQLite"));
    }
    // These end before env does: each first returns its variable to unset, then env brings back
    // the machine's own value.
    ScopedEnv driver("ZNM_DB_DRIVER", QStringLiteral("PG"));
    ScopedEnv name("ZNM_DB_NAME", QStringLiteral("nomina"));
    ScopedEnv host("ZNM_DB_HOST", QStringLiteral("db.example"));
    ScopedEnv port("ZNM_DB_PORT", QStringLiteral("5433"));
    ScopedEnv user("ZNM_DB_USER", QStringLiteral("talvex"));
    ScopedEnv password("ZNM_DB_PASSWORD", QStringLiteral("Zq9-secreto"));
    // Built only now, as a module created earlier would not see the settings above.
    TDtmGnLibre module;
    data::ConnectionParams expected;
    expected.DriverID = QStringLiteral("PG");
    expected.Database = QStringLiteral("nomina");
    expected.Server = QStringLiteral("db.example");
    // The text "5433" has to arrive as a number.
    expected.Port = 5433;
    expected.UserName = QStringLiteral("talvex");
    expected.Password = QStringLiteral("Zq9-secreto");
    // Compares the parameters as a whole, so a difference in a member not set above would show as
    // well.
    EXPECT_EQ(module.DBGnLibre->Params(), expected);
    // Taking over the parameters must not open the connection.
    EXPECT_FALSE(module.DBGnLibre->Connected());
}

TEST(GnDatabaseComponents, APortThatIsNoNumberFailsTheModule)
{
    CleanDbEnvironment env;
    ScopedEnv port("ZNM_DB_PORT", QStringLiteral("cinco"));
    // The conversion error leaves the constructor, so a bad port yields no module at all instead
    // of a default port.
    EXPECT_THROW(TDtmGnLibre module, rtl::EConvertError);
}

TEST(GnDatabaseAfterConnect, TheHandlerSetsUpDBGnLibreWhateverTheSender)
{
    // Two driver ids in different case; the message checked below must contain the id exactly as
    // it was set.
    for (const char *driver : {"MSSQL", "ora"}) {
        SCOPED_TRACE(driver);
        CleanDbEnvironment env;
        ScopedEnv id("ZNM_DB_DRIVER", QString::fromLatin1(driver));
        TDtmGnLibre module;
        host::SDatabase other;
        QList<host::LoggedStatement> otherLog;
        // Records what runs on the sender, so a handler that used it in place of DBGnLibre would
        // leave a trace here.
        other.SetStatementLog([&](const host::LoggedStatement &s) { otherLog << s; });
        // DBGnLibre's first statement needs its connection, which these ids
        // cannot have here: the failure shows the handler went to DBGnLibre.
        try {
            // The sender passed is not DBGnLibre, though the handler must still work on DBGnLibre.
            module.DBGnLibreAfterConnect(&other);
            // Returning normally means no connection was attempted, which must fail the test and
            // not pass silently.
            ADD_FAILURE() << "no statement ran on DBGnLibre";
        } catch (const rtl::EDatabaseError &e) {
            // The driver id in the message ties the failure to the module's own connection
            // settings.
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(driver))) << e.what();
        }
        // The sender must come out untouched: no statement run on it and no connection opened.
        EXPECT_TRUE(otherLog.isEmpty());
        EXPECT_FALSE(other.Connected());
    }
}

} // namespace
