/*
 * Checks how a dataset with cached updates collects changes and later applies, commits or cancels
 * them. Except for the last test, they use a subclass whose apply step writes to a vector, so a
 * test can read what was sent and make single rows or the final commit fail. Posting or deleting
 * makes a change pending, ApplyUpdates hands pending changes one by one to ApplyRecordUpdate, and
 * EndApplyUpdates closes the batch. A change counts as applied only if both its own write and that
 * closing step succeed.
 */
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

using namespace data;
using rtl::Variant;

namespace {

// Stands for a table: applying a change writes it here, and texts listed in
// `refuse` make the write fail, as a constraint of the database would.
class BatchCache : public TDataSet
{
public:
    struct Written
    {
        TUpdateStatus status;
        QString text;
        QString before; // the old value, empty for inserts
    };
    std::vector<Written> table;
    QStringList refuse;
    bool failCommit = false;
    std::vector<int> endCounts;

    BatchCache()
    {
        // The field is required but numbers itself 1, 2, 3, which is why add can post a row with
        // nothing but its text.
        TField *id = AddField(QStringLiteral("RMT_ERRO"), ftInteger, 0, true);
        id->MakeAutoIncrement(1, 1);
        AddField(QStringLiteral("TXT_ERRO"), ftMemo);
        SetCachedUpdates(true);
        CreateDataSet();
    }

    void add(const QString &text)
    {
        Append();
        FieldByName(QStringLiteral("TXT_ERRO"))->SetAsString(text);
        Post();
    }

protected:
    // Index 1 is TXT_ERRO, the second field added. Throwing is how a failed write is reported: the
    // dataset keeps the message for that record, counts the error and leaves the change pending.
    void ApplyRecordUpdate(TUpdateRecord &u) override
    {
        const QString text = u.Values[1].ToString();
        if (refuse.contains(text))
            throw rtl::EDatabaseError(QStringLiteral("violación de restricción: ") + text);
        table.push_back(
            {u.Status, text, u.OldValues.empty() ? QString() : u.OldValues[1].ToString()});
    }
    // Receives the number of failed rows once the writes are done. A throw from here stands for a
    // commit that fails after all rows were accepted.
    void EndApplyUpdates(int errorCount) override
    {
        endCounts.push_back(errorCount);
        if (failCommit)
            throw rtl::EDatabaseError(QStringLiteral("commit falló"));
    }
};

QStringList texts(const std::vector<BatchCache::Written> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.text;
    return out;
}

} // namespace

TEST(DataSetCachedUpdates, CountsPendingChangesPerRecord)
{
    BatchCache c;
    EXPECT_FALSE(c.UpdatesPending());
    c.add(QStringLiteral("a"));
    c.add(QStringLiteral("b"));
    c.add(QStringLiteral("c"));
    EXPECT_EQ(c.ChangeCount(), 3);
    EXPECT_EQ(c.UpdateStatus(), usInserted);

    // An insert edited later is still one change; one deleted before it was
    // applied is none.
    c.First();
    c.Edit();
    c.Field(1)->SetAsString(QStringLiteral("a2"));
    c.Post();
    EXPECT_EQ(c.ChangeCount(), 3);
    c.Last();
    c.Delete();
    EXPECT_EQ(c.ChangeCount(), 2);
    EXPECT_EQ(c.RecordCount(), 2);
}

TEST(DataSetCachedUpdates, AutoIncrementFieldsNumberLocallyAndAreLeftOutOfUpdates)
{
    BatchCache c;
    TField *id = c.FieldByName(QStringLiteral("RMT_ERRO"));
    EXPECT_TRUE(id->ReadOnly());
    EXPECT_FALSE(id->InUpdate());
    EXPECT_TRUE(c.FieldByName(QStringLiteral("TXT_ERRO"))->InUpdate());
    c.add(QStringLiteral("a"));
    c.add(QStringLiteral("b"));
    c.First();
    EXPECT_EQ(id->AsInteger(), 1);
    c.Next();
    EXPECT_EQ(id->AsInteger(), 2);
    c.Append();
    EXPECT_EQ(id->AsInteger(), 3); // known as soon as the row is added
    EXPECT_THROW(id->SetAsInteger(0), rtl::EDatabaseError);
    c.Cancel();

    // Turned into an ordinary field, it takes the value written and is
    // required again.
    c.Close();
    // The change is made while the dataset is closed; the rows added after reopening then follow
    // the new rules.
    id->MakeOrdinary();
    c.Open();
    EXPECT_TRUE(id->InUpdate());
    c.Append();
    EXPECT_TRUE(id->IsNull());
    c.Field(1)->SetAsString(QStringLiteral("c"));
    // The refused post leaves the row in its insert state, so the missing value can be filled in
    // and the same row posted again.
    EXPECT_THROW(c.Post(), rtl::EDatabaseError);
    id->SetAsInteger(0);
    c.Post();
    EXPECT_EQ(id->AsInteger(), 0);
}

TEST(DataSetCachedUpdates, PartialSuccessMarksOnlyTheAppliedRowsDone)
{
    BatchCache c;
    for (const char *t : {"uno", "dos", "tres", "cuatro"})
        c.add(QString::fromLatin1(t));
    c.refuse = QStringList{QStringLiteral("dos"), QStringLiteral("cuatro")};

    // The result is the number of errors, not of rows written. With no limit given, the run goes
    // on past the refused "dos" and still writes "tres".
    EXPECT_EQ(c.ApplyUpdates(), 2);
    EXPECT_EQ(texts(c.table), QStringList({"uno", "tres"}));
    EXPECT_EQ(c.endCounts, std::vector<int>{2});
    EXPECT_EQ(c.ChangeCount(), 2);
    const QList<TRecordId> pending = c.PendingUpdates();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_EQ(c.UpdateError(pending[0]), QStringLiteral("violación de restricción: dos"));

    // The next apply sends only what is still pending: nothing twice.
    c.refuse.clear();
    EXPECT_EQ(c.ApplyUpdates(), 0);
    EXPECT_EQ(texts(c.table), QStringList({"uno", "tres", "dos", "cuatro"}));
    EXPECT_FALSE(c.UpdatesPending());
    EXPECT_EQ(c.ApplyUpdates(), 0);
    EXPECT_EQ(c.table.size(), 4u);
    EXPECT_EQ(c.RecordCount(), 4); // applied rows stay in the dataset
}

TEST(DataSetCachedUpdates, MaxErrorsStopsTheRunAndAFailedCommitMarksNothing)
{
    BatchCache c;
    for (const char *t : {"uno", "dos", "tres"})
        c.add(QString::fromLatin1(t));
    c.refuse = QStringList{QStringLiteral("uno")};
    // A limit of 0 tolerates no error: the refusal of "uno" ends the run with one error before
    // "dos" and "tres" are tried, so all three stay pending.
    EXPECT_EQ(c.ApplyUpdates(0), 1);
    EXPECT_TRUE(c.table.empty()); // stopped at the first failure
    EXPECT_EQ(c.ChangeCount(), 3);

    c.refuse.clear();
    c.failCommit = true;
    // No row is refused this time, yet all three stay pending, because a database would undo the
    // writes together with the failed commit.
    EXPECT_THROW(c.ApplyUpdates(), rtl::EDatabaseError);
    EXPECT_EQ(c.ChangeCount(), 3);
}

TEST(DataSetCachedUpdates, EditsAndDeletesCarryTheirOldValues)
{
    BatchCache c;
    c.add(QStringLiteral("uno"));
    c.add(QStringLiteral("dos"));
    // Makes the two rows the accepted state without sending them to the table. The edit and the
    // delete that follow are then changes to existing rows and are not merged into pending
    // inserts.
    c.CommitUpdates();
    EXPECT_FALSE(c.UpdatesPending());

    c.First();
    c.Edit();
    c.Field(1)->SetAsString(QStringLiteral("UNO"));
    c.Post();
    c.Next();
    c.Delete();
    EXPECT_EQ(c.ChangeCount(), 2);

    EXPECT_EQ(c.ApplyUpdates(), 0);
    ASSERT_EQ(c.table.size(), 2u);
    EXPECT_EQ(c.table[0].status, usModified);
    EXPECT_EQ(c.table[0].text, QStringLiteral("UNO"));
    EXPECT_EQ(c.table[0].before, QStringLiteral("uno"));
    EXPECT_EQ(c.table[1].status, usDeleted);
    EXPECT_EQ(c.table[1].before, QStringLiteral("dos"));
    EXPECT_EQ(c.RecordCount(), 1);
}

TEST(DataSetCachedUpdates, CancelUpdatesRevertsEveryPendingChange)
{
    BatchCache c;
    c.add(QStringLiteral("uno"));
    c.add(QStringLiteral("dos"));
    c.CommitUpdates();
    c.add(QStringLiteral("tres"));
    c.First();
    c.Edit();
    c.Field(1)->SetAsString(QStringLiteral("UNO"));
    c.Post();
    c.Next();
    c.Delete();

    // Pending at this point are an insert, an edit and a delete, one of each kind. Cancelling
    // removes "tres", restores the text "uno" and brings "dos" back.
    c.CancelUpdates();
    EXPECT_FALSE(c.UpdatesPending());
    QStringList now;
    for (c.First(); !c.Eof(); c.Next())
        now << c.Field(1)->AsString();
    EXPECT_EQ(now, QStringList({"uno", "dos"}));
}

TEST(DataSetCachedUpdates, WithoutCachedUpdatesPostsAreFinal)
{
    TDataSet ds;
    ds.AddField(QStringLiteral("A"), ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({1});
    ds.AppendRecord({2});
    // One of the two rows goes for good, as nothing is cached yet. With the row added below, the
    // dataset ends with two.
    ds.Delete();
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(ds.ApplyUpdates(), 0);

    ds.SetCachedUpdates(true);
    ds.AppendRecord({3});
    // An in-memory dataset has nowhere to apply to: the change stays pending.
    EXPECT_EQ(ds.ApplyUpdates(), 1);
    EXPECT_EQ(ds.ChangeCount(), 1);
    ds.SetCachedUpdates(false); // commits what is pending
    EXPECT_FALSE(ds.UpdatesPending());
    EXPECT_EQ(ds.RecordCount(), 2);
}
