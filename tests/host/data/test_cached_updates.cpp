#include "DbFixture.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using hostdata_test::DbTest;

// The error log's batch cache: a query with cached updates over GN_DLOGE
// that opens empty.
class CachedUpdatesTest : public DbTest
{
protected:
    host::SDatabase db;
    host::SQuery cache;
    int inserts = 0;

    void SetUp() override
    {
        DbTest::SetUp();
        db.SetParams(Params());
        db.SetStatementLog([this](const host::LoggedStatement &s) {
            if (s.Text.startsWith(QLatin1String("INSERT")))
                ++inserts;
        });
        cache.setObjectName(QStringLiteral("QryInsGnDlogeCache"));
        cache.SetConnection(&db);
        cache.SetCachedUpdates(true);
        cache.SetSQL({QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"),
                      QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
                      QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"),
                      QStringLiteral("RMT_THRD, TXT_ERRO"), QStringLiteral("FROM GN_DLOGE"),
                      QStringLiteral("WHERE 1 = 0")});
        cache.Open();
    }
    // The connection ends before the database is dropped, while it can
    // still release the statements it keeps.
    void TearDown() override
    {
        db.Close();
        DbTest::TearDown();
    }

    // One error row; a null user breaks the table's NOT NULL rule.
    void AppendRow(const QString &text, bool breakRow = false)
    {
        cache.Append();
        const rtl::TDateTime now = rtl::EncodeDate(2013, 3, 5);
        if (!breakRow)
            cache.FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(QStringLiteral("padm"));
        cache.FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(now);
        cache.FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
        cache.FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(7);
        cache.FieldByName(QStringLiteral("RMT_LOGP"))->SetAsInteger(41);
        cache.FieldByName(QStringLiteral("COD_USUA"))->SetAsString(QStringLiteral("PADM"));
        cache.FieldByName(QStringLiteral("COD_PROG"))->SetAsString(QStringLiteral("ZNMPRGSE"));
        cache.FieldByName(QStringLiteral("FEC_PROC"))->SetAsDateTime(now);
        cache.FieldByName(QStringLiteral("RMT_THRD"))->SetAsInteger(1);
        cache.FieldByName(QStringLiteral("TXT_ERRO"))->SetAsString(text);
        cache.Post();
    }

    // INSERT statements of a batch of `rows` inserts: PostgreSQL's carry up
    // to kBatchRows rows each, SQLite's one row each.
    int BatchInserts(int rows) const
    {
        return GetParam() == data::Engine::PG
                   ? (rows + host::SQuery::kBatchRows - 1) / host::SQuery::kBatchRows
                   : rows;
    }

    QStringList StoredTexts() const
    {
        host::SDatabase reader;
        reader.SetParams(Params());
        host::SQuery q;
        q.SetConnection(&reader);
        q.SetSQL({QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO")});
        q.Open();
        QStringList texts;
        for (q.First(); !q.Eof(); q.Next())
            texts << q.FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
        return texts;
    }
};

TEST_P(CachedUpdatesTest, OpensEmptyWithTheFieldsAndTheGeneratedCounterLeftOut)
{
    EXPECT_TRUE(cache.Active());
    EXPECT_EQ(cache.RecordCount(), 0);
    EXPECT_EQ(cache.FieldCount(), 11);
    const data::TField *counter = cache.FieldByName(QStringLiteral("RMT_ERRO"));
    EXPECT_EQ(counter->AutoGenerateValue(), data::arAutoInc);
    EXPECT_TRUE(counter->ReadOnly());
    EXPECT_FALSE(counter->InUpdate());
    EXPECT_TRUE(cache.FieldByName(QStringLiteral("RMT_LOGP"))->InUpdate());
}

TEST_P(CachedUpdatesTest, RowsStayPendingUntilAppliedAndTakeTheDatabaseCounter)
{
    AppendRow(QStringLiteral("uno"));
    AppendRow(QStringLiteral("dos"));
    EXPECT_EQ(cache.ChangeCount(), 2);
    EXPECT_TRUE(StoredTexts().isEmpty());
    EXPECT_EQ(inserts, 0);

    EXPECT_EQ(cache.ApplyUpdates(-1), 0);
    EXPECT_EQ(cache.ChangeCount(), 0);
    EXPECT_EQ(StoredTexts(), (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));

    // The rows now carry the values the database gave them.
    const QString stored = Scalar(QStringLiteral("SELECT MAX(RMT_ERRO) FROM GN_DLOGE"));
    cache.Last();
    EXPECT_EQ(cache.FieldByName(QStringLiteral("RMT_ERRO"))->AsString(), stored);

    // Both in one batch, and nothing is sent twice.
    EXPECT_EQ(cache.ApplyUpdates(-1), 0);
    EXPECT_EQ(inserts, BatchInserts(2));
}

// Row k of five fails in turn: the other four reach the table once, the
// failing one stays pending, and once repaired it is applied alone.
TEST_P(CachedUpdatesTest, AFailingRowStaysPendingWhileTheOthersAreAppliedOnce)
{
    const QStringList texts{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                            QStringLiteral("r4"), QStringLiteral("r5")};
    for (int k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(k);
        Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
        cache.EmptyDataSet();
        inserts = 0;
        for (int i = 0; i < texts.size(); ++i)
            AppendRow(texts[i], i == k);

        EXPECT_EQ(cache.ApplyUpdates(-1), 1);
        QStringList others = texts;
        others.removeAt(k);
        EXPECT_EQ(StoredTexts(), others);
        ASSERT_EQ(cache.ChangeCount(), 1);
        const data::TRecordId failing = cache.PendingUpdates().first();
        EXPECT_FALSE(cache.UpdateError(failing).isEmpty());
        EXPECT_TRUE(
            cache.UpdateError(failing).contains(QStringLiteral("ACT_USUA"), Qt::CaseInsensitive))
            << cache.UpdateError(failing).toStdString();

        // Still failing: nothing new reaches the table.
        EXPECT_EQ(cache.ApplyUpdates(-1), 1);
        EXPECT_EQ(StoredTexts(), others);

        // Repaired: only that row is written.
        cache.First();
        while (cache.UpdateStatus() != data::usInserted)
            cache.Next();
        cache.Edit();
        cache.FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(QStringLiteral("padm"));
        cache.Post();
        EXPECT_EQ(cache.ApplyUpdates(-1), 0);
        EXPECT_EQ(cache.ChangeCount(), 0);
        EXPECT_EQ(StoredTexts().size(), texts.size());
        // The batch up to the failing row (undone), then one by one, then
        // the failing row twice alone.
        EXPECT_EQ(inserts, (GetParam() == data::Engine::PG ? 1 : k + 1) + texts.size() + 2);
    }
}

TEST_P(CachedUpdatesTest, ADuplicateKeyInTheMiddleFailsAloneInsideTheCallersTransaction)
{
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'B', 9)"));
    host::SQuery counters;
    counters.SetConnection(&db);
    counters.SetCachedUpdates(true);
    counters.SetSQL(
        {QStringLiteral("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT WHERE 1 = 0")});
    counters.Open();
    for (const char *name : {"A", "B", "C"})
        counters.AppendRecord({rtl::Variant(1), rtl::Variant(name), rtl::Variant(1)});

    db.StartTransaction();
    EXPECT_EQ(counters.ApplyUpdates(-1), 1);
    EXPECT_TRUE(db.InTransaction()); // the caller's transaction stays the caller's
    db.Commit();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT WHERE RMT_MAXI = 1")),
              QStringLiteral("2"));
    EXPECT_EQ(counters.ChangeCount(), 1);
}

// Inside the caller's transaction the rows written are held until it ends:
// a rollback makes them pending again, a commit makes them done, and none
// is sent twice while the transaction is open.
TEST_P(CachedUpdatesTest, RowsWrittenInTheCallersTransactionAreDoneOnlyWhenItCommits)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        Exec(QStringLiteral("DELETE FROM GN_DLOGE"));
        cache.EmptyDataSet();
        inserts = 0;
        AppendRow(QStringLiteral("a"));
        AppendRow(QStringLiteral("b"));
        db.StartTransaction();
        EXPECT_EQ(cache.ApplyUpdates(-1), 0);
        EXPECT_EQ(cache.ChangeCount(), 0);
        EXPECT_EQ(cache.HeldCount(), 2);
        AppendRow(QStringLiteral("c"));
        EXPECT_EQ(cache.ApplyUpdates(-1), 0); // c alone
        EXPECT_EQ(inserts, BatchInserts(2) + 1);
        cache.First();
        EXPECT_THROW(cache.Edit(), rtl::EDatabaseError); // written, not yet final

        if (commit)
            db.Commit();
        else
            db.Rollback();
        EXPECT_EQ(cache.HeldCount(), 0);
        EXPECT_EQ(cache.ChangeCount(), commit ? 0 : 3);
        EXPECT_EQ(StoredTexts(), commit ? (QStringList{"a", "b", "c"}) : QStringList());

        EXPECT_EQ(cache.ApplyUpdates(-1), 0);
        EXPECT_EQ(StoredTexts(), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(inserts, BatchInserts(2) + 1 + (commit ? 0 : BatchInserts(3)));
    }
}

// Consecutive inserts go as one batch (on PostgreSQL multi-row statements
// of up to kBatchRows rows), and each row takes back the counter the
// database gave it.
TEST_P(CachedUpdatesTest, InsertsGoAsOneBatchAndTakeTheirCounters)
{
    const int rows = 2 * host::SQuery::kBatchRows + 50;
    for (int i = 0; i < rows; ++i)
        AppendRow(QStringLiteral("r%1").arg(i));
    EXPECT_EQ(cache.ApplyUpdates(-1), 0);
    EXPECT_EQ(inserts, BatchInserts(rows));
    EXPECT_EQ(cache.ChangeCount(), 0);
    EXPECT_EQ(StoredTexts().size(), rows);
    int checked = 0;
    for (cache.First(); !cache.Eof(); cache.Next(), ++checked) {
        const QString text = cache.FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
        EXPECT_EQ(
            cache.FieldByName(QStringLiteral("RMT_ERRO"))->AsString(),
            Scalar(QStringLiteral("SELECT RMT_ERRO FROM GN_DLOGE WHERE TXT_ERRO = '%1'").arg(text)))
            << text.toStdString();
    }
    EXPECT_EQ(checked, rows);
}

// A failing row in a later statement of the batch, inside the caller's
// transaction: the whole batch is undone and its rows are written one by
// one, so every other row reaches the table exactly once.
TEST_P(CachedUpdatesTest, AFailingRowUndoesTheBatchAndTheRowsGoOneByOne)
{
    const int rows = host::SQuery::kBatchRows + 20;
    const int failing = host::SQuery::kBatchRows + 5;
    for (int i = 0; i < rows; ++i)
        AppendRow(QStringLiteral("r%1").arg(i), i == failing);
    db.StartTransaction();
    EXPECT_EQ(cache.ApplyUpdates(-1), 1);
    db.Commit();
    EXPECT_EQ(inserts, BatchInserts(failing + 1) + rows);
    QStringList stored = StoredTexts();
    EXPECT_EQ(stored.size(), rows - 1);
    EXPECT_FALSE(stored.contains(QStringLiteral("r%1").arg(failing)));
    EXPECT_EQ(stored.removeDuplicates(), 0);
    EXPECT_EQ(cache.ChangeCount(), 1);
}

TEST_P(CachedUpdatesTest, EditsAndDeletesFindTheirRowByItsOldValues)
{
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'A', 1)"));
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'B', 2)"));
    host::SQuery counters;
    counters.SetConnection(&db);
    counters.SetCachedUpdates(true);
    counters.SetSQL({QStringLiteral("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT"),
                     QStringLiteral(" ORDER BY NOM_TABL")});
    counters.Open();
    counters.First();
    counters.Edit();
    counters.FieldByName(QStringLiteral("RMT_MAXI"))->SetAsInteger(10);
    counters.Post();
    counters.Next();
    counters.Delete();
    // Another writer changed B meanwhile: its delete must not hit a row.
    Exec(QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = 3 WHERE NOM_TABL = 'B'"));

    EXPECT_EQ(counters.ApplyUpdates(-1), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE NOM_TABL = 'A'")),
              QStringLiteral("10"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("2"));
    EXPECT_EQ(counters.ChangeCount(), 1);
}

// The batched insert stays prepared on the connection from one apply to
// the next. Each way it can go stale leaves every row written once, with
// its counter: a new connection prepares it again; one that fails is
// released, written row by row, and the next apply is one batch again; a
// table changed under it is seen as changed.
TEST_P(CachedUpdatesTest, TheKeptInsertServesAcrossReconnectsLostSessionsAndTableChanges)
{
    const bool pg = GetParam() == data::Engine::PG;
    int written = 0;
    const auto apply = [&](int rows, int expectedInserts) {
        inserts = 0;
        for (int i = 0; i < rows; ++i)
            AppendRow(QStringLiteral("r%1").arg(written + i));
        EXPECT_EQ(cache.ApplyUpdates(-1), 0);
        EXPECT_EQ(inserts, expectedInserts);
        EXPECT_EQ(cache.ChangeCount(), 0);
        written += rows;
        QStringList stored = StoredTexts();
        EXPECT_EQ(stored.size(), written);
        EXPECT_EQ(stored.removeDuplicates(), 0);
    };
    const auto lastCounter = [&] {
        cache.Last();
        return cache.FieldByName(QStringLiteral("RMT_ERRO"))->AsString();
    };

    apply(3, BatchInserts(3));
    db.Close();
    apply(3, BatchInserts(3));
    EXPECT_EQ(lastCounter(), Scalar(QStringLiteral("SELECT MAX(RMT_ERRO) FROM GN_DLOGE")));

    if (pg) {
        TerminateSession(db);
        apply(3, 1 + 3); // the batch meets the lost session; the rows go on a new one
        apply(3, 1);

        // The returned column's type changes: the kept statement fails.
        Exec(QStringLiteral("ALTER TABLE GN_DLOGE ALTER COLUMN RMT_ERRO TYPE BIGINT"));
        apply(3, 1 + 3);
        apply(3, 1);
        EXPECT_EQ(lastCounter(), Scalar(QStringLiteral("SELECT MAX(RMT_ERRO) FROM GN_DLOGE")));
    }

    // The counter column stops being generated by the table: the value
    // read back is the table's own, not a row id.
    if (pg) {
        Exec(QStringLiteral("ALTER TABLE GN_DLOGE ALTER COLUMN RMT_ERRO DROP IDENTITY"));
        Exec(QStringLiteral("ALTER TABLE GN_DLOGE ALTER COLUMN RMT_ERRO SET DEFAULT 7000"));
    } else {
        Exec(QStringLiteral("ALTER TABLE GN_DLOGE RENAME TO GN_DLOGE_ANTES"));
        Exec(QStringLiteral("CREATE TABLE GN_DLOGE (ACT_USUA VARCHAR(8), ACT_HORA TIMESTAMP, "
                            "ACT_ESTA CHAR(1), COD_EMPR SMALLINT, RMT_LOGP INTEGER, COD_USUA "
                            "CHAR(8), COD_PROG CHAR(8), FEC_PROC TIMESTAMP, RMT_ERRO INTEGER "
                            "DEFAULT 7000, RMT_THRD INTEGER, TXT_ERRO TEXT)"));
        Exec(QStringLiteral("INSERT INTO GN_DLOGE SELECT * FROM GN_DLOGE_ANTES"));
        Exec(QStringLiteral("DROP TABLE GN_DLOGE_ANTES"));
    }
    apply(1, 1);
    EXPECT_EQ(lastCounter(), QStringLiteral("7000"));
}

// The kept insert is bound only where a value differs from what it holds:
// each row still gets its own values, a null text apart from an empty one,
// also when another query with the same statement ran in between.
TEST_P(CachedUpdatesTest, EachRowKeepsItsOwnValuesWhenTheyRepeat)
{
    host::SQuery other;
    other.SetConnection(&db);
    other.SetCachedUpdates(true);
    other.SetSQL(cache.SQL());
    other.Open();
    const auto row = [](host::SQuery &q, const char *text) {
        q.Append();
        const rtl::TDateTime day = rtl::EncodeDate(2013, 3, 5);
        q.FieldByName(QStringLiteral("ACT_USUA"))
            ->SetAsString(QString::fromLatin1(text ? text : "N"));
        q.FieldByName(QStringLiteral("ACT_HORA"))->SetAsDateTime(day);
        q.FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
        q.FieldByName(QStringLiteral("COD_EMPR"))->SetAsInteger(7);
        q.FieldByName(QStringLiteral("RMT_LOGP"))->SetAsInteger(41);
        q.FieldByName(QStringLiteral("COD_USUA"))->SetAsString(QStringLiteral("PADM"));
        q.FieldByName(QStringLiteral("COD_PROG"))->SetAsString(QStringLiteral("ZNMPRGSE"));
        q.FieldByName(QStringLiteral("FEC_PROC"))->SetAsDateTime(day);
        q.FieldByName(QStringLiteral("RMT_THRD"))->SetAsInteger(1);
        if (text)
            q.FieldByName(QStringLiteral("TXT_ERRO"))->SetAsString(QString::fromLatin1(text));
        q.Post();
    };
    for (const char *text :
         std::initializer_list<const char *>{"", nullptr, "", "x", nullptr, nullptr, "x"})
        row(cache, text);
    EXPECT_EQ(cache.ApplyUpdates(-1), 0);
    row(other, "y");
    row(other, nullptr);
    EXPECT_EQ(other.ApplyUpdates(-1), 0);
    row(cache, nullptr);
    row(cache, "");
    EXPECT_EQ(cache.ApplyUpdates(-1), 0);
    // Each row as text ("N" for a null one) and whether its user, written
    // from the same text, matches it.
    host::SDatabase reader;
    reader.SetParams(Params());
    host::SQuery q;
    q.SetConnection(&reader);
    q.SetSQL({QStringLiteral("SELECT ACT_USUA, TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO")});
    q.Open();
    QStringList texts;
    for (q.First(); !q.Eof(); q.Next()) {
        const data::TField *text = q.FieldByName(QStringLiteral("TXT_ERRO"));
        const QString shown = text->IsNull() ? QStringLiteral("N") : '<' + text->AsString() + '>';
        texts << shown;
        EXPECT_EQ(q.FieldByName(QStringLiteral("ACT_USUA"))->AsString(),
                  text->IsNull() ? QStringLiteral("N") : text->AsString())
            << shown.toStdString();
    }
    EXPECT_EQ(texts.join(','), QStringLiteral("<>,N,<>,<x>,N,N,<x>,<y>,N,N,<>"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CachedUpdatesTest, ::testing::ValuesIn(hostdata_test::Engines()),
                         znmtest::EngineName);

} // namespace
