#pragma once

#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace data {

class FilterExpr;

enum TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert
};

enum TLocateOption
{
    loCaseInsensitive = 0x1, // text fields compare ignoring case
    loPartialKey = 0x2       // text fields match when they start with the value
};
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// A record's place in the change log.
enum TUpdateStatus
{
    usUnmodified,
    usModified,
    usInserted,
    usDeleted
};

// Identifies a record of an open dataset for the change log; stable while
// the dataset stays open and its records are not cleared.
using TRecordId = int;

// One pending change, as ApplyRecordUpdate receives it. Values are the
// record's values by field index (the deleted values for usDeleted); the
// hook may write generated values back into them (a key the database
// assigned). OldValues are those loaded or last applied; empty for inserts.
struct TUpdateRecord
{
    TRecordId Id;
    TUpdateStatus Status;
    std::vector<rtl::Variant> &Values;
    const std::vector<rtl::Variant> &OldValues;
};

// A buffered dataset: fields, records held in memory as vectors of
// variants, a cursor, editing, a filter, Locate and a change log for
// cached updates. The component name is objectName(); the owner is the
// QObject parent.
//
// Used as it is, it is an in-memory dataset: define the fields, then
// CreateDataSet (or Open, which keeps the records it holds). Subclasses
// fetch their records in InternalOpen (ClearRecords, AddField when no
// fields are defined, AppendLoadedRecord per row) and apply the change log
// in ApplyRecordUpdate.
//
// Fields defined before Open are persistent: they and their records
// survive Close. Fields that InternalOpen adds to a dataset that had none
// are default fields: Close drops them together with the records.
//
// Cursor rules follow the platform: after Open and First, Bof is true; Next
// on the last record sets Eof and stays there; Prior on the first sets Bof.
// Navigation, RecordCount and Locate see only the records that pass the
// filter while Filtered is true, and never the deleted ones.
//
// Failures raise rtl::EDatabaseError with a Spanish message, except index
// errors (rtl::EIndexError) and value conversions (the variant's errors).
class TDataSet : public QObject
{
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // --- fields -----------------------------------------------------------
    // Only while inactive or inside InternalOpen; a duplicate name (ignoring
    // case) fails. An ftAutoInc field starts as MakeAutoIncrement().
    TField *AddField(const QString &name, TFieldType type, int size = 0, bool required = false);
    void ClearFields(); // only while inactive; drops the records too
    int FieldCount() const { return static_cast<int>(m_fieldList.size()); }
    const QList<TField *> &Fields() const { return m_fieldList; }
    TField *Field(int index) const; // EIndexError outside 0..FieldCount()-1
    // EDatabaseError "Campo 'X' no encontrado"; names match ignoring case.
    TField *FieldByName(const QString &name) const;
    TField *FindField(const QString &name) const; // nullptr when none
    bool DefaultFields() const { return m_defaultFields; }

    // --- state --------------------------------------------------------------
    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active);
    // Runs InternalOpen, applies the filter and goes to the first record. A
    // failure of InternalOpen leaves the dataset closed.
    void Open();
    // Discards an unposted edit or insert, runs InternalClose.
    void Close();
    // Opens an empty in-memory dataset on the fields defined (at least one),
    // dropping records and change log; InternalOpen is not run.
    void CreateDataSet();

    // --- loading (inactive or inside InternalOpen) ---------------------------
    // Adds a record as loaded data (usUnmodified, not in the change log).
    // Values are converted to the fields' types; read-only fields are filled
    // too. `values` has one value per field.
    void AppendLoadedRecord(std::vector<rtl::Variant> values);
    // Drops every record and the change log (inactive or inside InternalOpen).
    void ClearRecords();

    // --- cursor -------------------------------------------------------------
    // Navigation posts an edit or insert in progress first.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    int RecNo() const;        // 1-based among the visible records; 0 when none
    void SetRecNo(int recNo); // clamped to 1..RecordCount()
    int RecordCount() const;  // visible records; an unposted insert not counted
    bool IsEmpty() const;     // no visible record and no insert in progress

    // --- editing ------------------------------------------------------------
    // Append and Insert post an edit in progress first. Insert places the
    // new record before the current one. Auto-increment fields receive
    // their next value at once; the other fields start null.
    void Append();
    void Insert();
    // Edit on an empty dataset inserts, as the platform does.
    void Edit();
    // Refuses a required field left null (auto-increment fields excepted):
    // "El campo 'X' debe tener un valor".
    void Post();
    void Cancel();
    // Deletes the current record (an insert in progress is cancelled
    // instead); the cursor moves to the next record, or the previous one
    // when it was the last.
    void Delete();
    // Append, assign the values by position (fewer values than fields leave
    // the rest null), Post.
    void AppendRecord(const QList<rtl::Variant> &values);
    // Drops every record and the change log; stays open.
    void EmptyDataSet();

    // --- filter -------------------------------------------------------------
    // Comparisons `field op constant` with = <> < > <= >=, joined by AND and
    // OR (AND binds tighter), NOT and parentheses; constants are numbers,
    // quoted texts ('it''s') and NULL (only with = and <>). Field names and
    // keywords ignore case. A null field fails every comparison but
    // "= NULL". The text is checked when the filter comes into force
    // (setting it while Filtered and active, Open, SetFiltered(true)):
    // syntax errors and unknown fields raise EDatabaseError. Changing either
    // property while active moves to the first visible record.
    const QString &Filter() const { return m_filterText; }
    void SetFilter(const QString &filter);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);

    // --- search -------------------------------------------------------------
    // keyFields: names separated by ';'. keyValues: the value for one field,
    // or an array with one value per field. Each value is converted to its
    // field's type, then compared with VarCompare; a null value matches a
    // null field only. Moves to the first visible match and answers true;
    // otherwise the cursor stays and the answer is false.
    bool Locate(const QString &keyFields, const rtl::Variant &keyValues,
                TLocateOptions options = {});

    // --- change log ------------------------------------------------------------
    // With CachedUpdates, posts and deletes are kept as pending changes until
    // applied, committed or cancelled; without it they are final at once.
    // Switching it off commits what is pending.
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached);
    bool UpdatesPending() const { return ChangeCount() > 0; }
    // Records with a pending change that the next apply sends. An insert
    // edited later is one change; an insert deleted before it was applied is
    // none. Held records (below) do not count.
    int ChangeCount() const { return m_pendingCount - m_heldCount; }
    // Records an apply wrote inside a transaction that has not ended yet:
    // the next apply does not send them again, and they are done only when
    // that transaction commits; when it is rolled back they are pending
    // again. They cannot be edited or deleted meanwhile.
    int HeldCount() const { return m_heldCount; }
    TUpdateStatus UpdateStatus() const;      // of the current record
    QList<TRecordId> PendingUpdates() const; // in the order the changes were made
    // Applies the pending changes through ApplyRecordUpdate, one record at a
    // time in change order; a run of two or more inserts is first offered to
    // ApplyInsertBatch, and applied one record at a time only when the batch
    // is not written. A record whose hook throws stays pending with
    // UpdateError set; the others are marked done (or held, see
    // HoldApplied) once EndApplyUpdates has returned. Stops after more than
    // maxErrors failures (-1: never). Returns the number of failures. Posts
    // an edit first.
    int ApplyUpdates(int maxErrors = -1);
    QString UpdateError(TRecordId id) const;
    // Marks every pending change done without applying it.
    void CommitUpdates();
    // Marks one record's change done (a deleted record is dropped for good).
    void CommitUpdate(TRecordId id);
    // Reverts every pending change but the held ones: inserts vanish, edits
    // and deletes are undone; moves to the first record.
    void CancelUpdates();

protected:
    // Fills the records; runs in Open with the dataset not yet active. The
    // default keeps the records the dataset holds.
    virtual void InternalOpen();
    // Runs in Close after the dataset became inactive. The default does nothing.
    virtual void InternalClose();
    // Around one ApplyUpdates run; EndApplyUpdates sees the failure count. An
    // exception from either leaves every change pending and propagates.
    virtual void BeginApplyUpdates();
    virtual void EndApplyUpdates(int errorCount);
    // Writes one change to the database; throws on failure. It may write
    // into update.Values but must not add, remove or move records. The
    // default throws: an in-memory dataset has nowhere to apply to.
    virtual void ApplyRecordUpdate(TUpdateRecord &update);
    // Writes a run of inserts, in order, all or nothing: true when every one
    // reached the database, false (or an exception) when none did, and the
    // records are then applied one at a time. Like ApplyRecordUpdate it may
    // write generated values into each record's Values. The default writes
    // nothing.
    virtual bool ApplyInsertBatch(std::vector<TUpdateRecord> &batch);
    // From EndApplyUpdates: the records this apply wrote are held instead of
    // done, because the transaction that wrote them is still open. The
    // subclass calls ReleaseHeld when that transaction ends: written (it
    // committed) marks them done; otherwise they are pending again.
    void HoldApplied() { m_holdApplied = true; }
    void ReleaseHeld(bool written);

private:
    friend class TField;
    friend void LoadFromXml(TDataSet &dataSet, const QString &xml);
    friend QString SaveToXml(const TDataSet &dataSet);

    struct Record
    {
        std::vector<rtl::Variant> values;
        std::vector<rtl::Variant> oldValues; // kept while usModified / usDeleted
        TUpdateStatus status = usUnmodified;
        bool live = true; // false once dropped (committed delete, cancelled insert)
        uint64_t changeSeq = 0;
        QString updateError;
        bool held = false; // applied in a transaction still open
    };

    // The common end of Open, CreateDataSet and loading a packet.
    void Activate(bool runInternalOpen);
    const rtl::Variant &CurrentValue(int fieldIndex) const;
    void SetFieldValue(int fieldIndex, const rtl::Variant &converted);
    void CheckActive() const;
    void CheckBrowseMode();
    bool RecordVisible(const Record &r) const;
    void RebuildView();
    void SetCursor(int viewPos);
    void StartNewRecord(bool append);
    void AssignAutoIncrements(std::vector<rtl::Variant> &values);
    void MarkChanged(Record &r, TUpdateStatus status);
    void MarkDone(TRecordId id);
    void CheckNotHeld(const Record &r) const;
    void CompileFilter();
    void DropDefaultFields();
    int OrderPosOfView(int viewPos) const;

    // fields
    std::vector<std::unique_ptr<TField>> m_fields;
    QList<TField *> m_fieldList;
    QHash<QString, int> m_fieldIndex; // lower-cased name -> index
    std::vector<int64_t> m_nextAutoInc;
    bool m_defaultFields = false;
    bool m_opening = false;

    // records: m_records only grows while open; m_order lists the records in
    // dataset order (deleted ones too, while pending); m_view the visible ones.
    std::vector<Record> m_records;
    std::vector<TRecordId> m_order;
    std::vector<TRecordId> m_view;

    // cursor and editing
    TDataSetState m_state = dsInactive;
    int m_cursor = -1; // position in m_view, -1 when none
    bool m_bof = true;
    bool m_eof = true;
    std::vector<rtl::Variant> m_editBuffer;
    int m_insertViewPos = -1; // where an insert goes in m_view
    int m_cursorBeforeInsert = -1;

    // filter
    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpr> m_filterExpr;

    // change log
    bool m_cachedUpdates = false;
    int m_pendingCount = 0; // held records included
    int m_heldCount = 0;
    bool m_holdApplied = false;
    uint64_t m_changeSeq = 0;
};

} // namespace data
