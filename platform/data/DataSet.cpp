/*
 * Keeps a table of records in memory with a cursor, a filter and, with cached updates on, a count
 * and order of pending changes. m_records stores the rows by id, m_order lists the ids in dataset
 * order, m_view holds the visible ones and m_cursor is a position in m_view. Fields and loaded
 * records are added while closed; Activate then builds the view and allows navigation and editing.
 * Edits are made in m_editBuffer and reach a record only through Post, which moving the cursor
 * also triggers.
 */
#include "platform/data/DataSet.h"

#include "platform/data/FilterExpr.h"
#include "platform/rtl/Exception.h"

#include <algorithm>

namespace data {

using rtl::EDatabaseError;
using rtl::Variant;

namespace {

// A single static null, so that functions returning a reference have something lasting to refer
// to.
const Variant &nullValue()
{
    static const Variant v = Variant::Null();
    return v;
}

// Null and never-assigned values are both treated as having no value.
bool isNullish(const Variant &v)
{
    return v.IsNull() || v.IsEmpty();
}

} // namespace

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet() = default;

// --- fields ---------------------------------------------------------------

TField *TDataSet::AddField(const QString &name, TFieldType type, int size, bool required)
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("No se pueden definir campos en el conjunto de datos abierto '%1'")
                .arg(objectName()));
    // Names are indexed in lower case, so two fields cannot differ by case alone and FindField
    // ignores it.
    const QString key = name.toLower();
    if (name.isEmpty() || m_fieldIndex.contains(key))
        throw EDatabaseError(QStringLiteral("Nombre de campo duplicado o vacío '%1'").arg(name));
    // The index is the field's place in m_fieldList and also the place of its value in each
    // record.
    const int index = FieldCount();
    m_fields.push_back(std::make_unique<TField>(this, index, name, type, size, required));
    m_fieldList.append(m_fields.back().get());
    m_fieldIndex.insert(key, index);
    // Records already loaded get a null for the new field, which keeps their value count equal to
    // the field count.
    for (Record &r : m_records)
        if (r.live)
            r.values.push_back(Variant::Null());
    return m_fieldList.back();
}

void TDataSet::ClearFields()
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("No se pueden quitar campos del conjunto de datos abierto '%1'")
                .arg(objectName()));
    // Records are laid out by field, so they cannot outlive the fields.
    ClearRecords();
    m_fieldIndex.clear();
    // This list holds plain pointers to the objects owned by m_fields and is emptied before they
    // are destroyed.
    m_fieldList.clear();
    m_fields.clear();
    m_defaultFields = false;
}

TField *TDataSet::Field(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw rtl::EIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
    return m_fieldList[index];
}

// Returns nullptr for an unknown name; FieldByName raises an error instead.
TField *TDataSet::FindField(const QString &name) const
{
    const auto it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fieldList[*it];
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(name));
    return f;
}

// Needs an inactive dataset, because ClearRecords throws otherwise. Close sets the state first,
// and a failed Activate has not yet changed it.
void TDataSet::DropDefaultFields()
{
    m_fieldIndex.clear();
    m_fieldList.clear();
    m_fields.clear();
    ClearRecords();
    m_defaultFields = false;
}

// --- state ----------------------------------------------------------------

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Open()
{
    if (!Active())
        Activate(true);
}

void TDataSet::CreateDataSet()
{
    // Closing may drop default fields, so a dataset that had no others fails the next test.
    Close();
    if (FieldCount() == 0)
        throw EDatabaseError(QStringLiteral("El conjunto de datos '%1' no tiene campos definidos")
                                 .arg(objectName()));
    ClearRecords();
    Activate(false);
}

// Opens the dataset over the records it holds or that InternalOpen fetches. The state becomes
// dsBrowse only after all steps that are expected to fail, so on an error the dataset is still
// closed.
void TDataSet::Activate(bool runInternalOpen)
{
    // Noted before InternalOpen, which may add fields; this tells fetched fields from declared
    // ones, both when undoing and when marking them as default.
    const bool hadFields = FieldCount() > 0;
    // A failed fetch leaves nothing behind; a bad filter keeps the records.
    const auto fail = [&](bool fetchFailed) {
        m_opening = false;
        m_filterExpr.reset();
        // Dropping the fetched fields clears the records too, so the second branch is needed only
        // when the fields were there before.
        if (!hadFields && FieldCount() > 0)
            DropDefaultFields();
        else if (fetchFailed)
            ClearRecords();
    };
    m_opening = true;
    try {
        if (runInternalOpen)
            InternalOpen();
    } catch (...) {
        fail(true);
        throw;
    }
    try {
        if (FieldCount() == 0)
            throw EDatabaseError(
                QStringLiteral("El conjunto de datos '%1' no tiene campos definidos")
                    .arg(objectName()));
        // Compiled after the fetch, once the fields are known.
        if (m_filtered)
            CompileFilter();
    } catch (...) {
        fail(false);
        throw;
    }
    m_opening = false;
    if (!hadFields)
        m_defaultFields = true;

    // Generated values continue after the largest (or smallest) one held.
    m_nextAutoInc.assign(size_t(FieldCount()), 0);
    for (const TField *f : std::as_const(m_fieldList)) {
        if (f->AutoGenerateValue() != arAutoInc)
            continue;
        int64_t next = f->AutoIncrementSeed();
        const int64_t step = f->AutoIncrementStep();
        for (const Record &r : m_records) {
            // The slot of a deleted record holds no values to index, so the shared null stands in
            // and is skipped.
            const Variant &v = r.live ? r.values[size_t(f->Index())] : nullValue();
            if (isNullish(v) || !v.IsNumeric())
                continue;
            const int64_t held = v.ToInt64();
            // With step 1 and a held 7 the next value is at least 8; with step -1 and a held -5 it
            // is at most -6. The seed stands if no record goes beyond it.
            next = step >= 0 ? std::max(next, held + step) : std::min(next, held + step);
        }
        m_nextAutoInc[size_t(f->Index())] = next;
    }

    m_state = dsBrowse;
    RebuildView();
    SetCursor(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
}

// Discards an edit in progress without posting it. The records themselves stay unless the fields
// are default ones.
void TDataSet::Close()
{
    if (!Active())
        return;
    m_editBuffer.clear();
    // Must precede DropDefaultFields, whose ClearRecords refuses an active dataset.
    m_state = dsInactive;
    m_view.clear();
    m_cursor = -1;
    m_bof = m_eof = true;
    m_filterExpr.reset();
    InternalClose();
    if (m_defaultFields)
        DropDefaultFields();
}

void TDataSet::InternalOpen() {}

void TDataSet::InternalClose() {}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(
            QStringLiteral(
                "No se puede realizar esta operación en el conjunto de datos cerrado '%1'")
                .arg(objectName()));
}

// Called before moving or starting a new record. If the implied Post throws, the caller stops
// there and the edit stays open.
void TDataSet::CheckBrowseMode()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

// --- loading --------------------------------------------------------------

void TDataSet::AppendLoadedRecord(std::vector<Variant> values)
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("No se pueden cargar registros en el conjunto de datos abierto '%1'")
                .arg(objectName()));
    if (values.size() != size_t(FieldCount()))
        throw EDatabaseError(
            QStringLiteral(
                "El registro tiene %1 valores y el conjunto de datos '%2' tiene %3 campos")
                .arg(values.size())
                .arg(objectName())
                .arg(FieldCount()));
    // All values are converted before anything is stored, so a failure leaves the dataset
    // unchanged.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = m_fieldList[int(i)]->Convert(values[i]);
    Record r;
    r.values = std::move(values);
    // The id is the index the record is about to get, so it is taken before the push_back. m_view
    // is left for Activate to build.
    m_order.push_back(TRecordId(m_records.size()));
    m_records.push_back(std::move(r));
}

void TDataSet::ClearRecords()
{
    if (Active())
        throw EDatabaseError(
            QStringLiteral("No se pueden vaciar los registros del conjunto de datos abierto '%1'")
                .arg(objectName()));
    m_records.clear();
    m_order.clear();
    m_view.clear();
    m_pendingCount = 0;
    m_heldCount = 0;
}

// --- records and cursor ---------------------------------------------------

const Variant &TDataSet::CurrentValue(int fieldIndex) const
{
    // While editing, the buffer is what callers see, including values not yet posted. With no
    // current record the shared null is returned.
    if (m_state == dsEdit || m_state == dsInsert)
        return m_editBuffer[size_t(fieldIndex)];
    if (m_state == dsBrowse && m_cursor >= 0)
        return m_records[size_t(m_view[size_t(m_cursor)])].values[size_t(fieldIndex)];
    return nullValue();
}

// Takes a value already converted to the field's type and changes the buffer alone; the record is
// untouched until Post.
void TDataSet::SetFieldValue(int fieldIndex, const Variant &converted)
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(
            QStringLiteral("El conjunto de datos '%1' no está en modo de edición o inserción")
                .arg(objectName()));
    m_editBuffer[size_t(fieldIndex)] = converted;
}

bool TDataSet::RecordVisible(const Record &r) const
{
    if (!r.live || r.status == usDeleted)
        return false;
    // A filter that is switched on but has no compiled expression hides nothing.
    return !m_filtered || !m_filterExpr || m_filterExpr->Matches(r.values);
}

void TDataSet::RebuildView()
{
    m_view.clear();
    m_view.reserve(m_order.size());
    for (TRecordId id : m_order)
        if (RecordVisible(m_records[size_t(id)]))
            m_view.push_back(id);
}

// Clamps to the view: with five rows, 9 becomes 4 and -3 becomes 0. An empty view gives -1, the
// mark for no current record.
void TDataSet::SetCursor(int viewPos)
{
    const int size = int(m_view.size());
    m_cursor = size == 0 ? -1 : std::clamp(viewPos, 0, size - 1);
}

void TDataSet::First()
{
    CheckBrowseMode();
    SetCursor(0);
    m_bof = true;
    m_eof = m_view.empty();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    SetCursor(int(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void TDataSet::Next()
{
    CheckBrowseMode();
    if (m_eof)
        return;
    m_bof = false;
    // On the last row the cursor stays and only m_eof is set, so a loop that runs until the end
    // still handles that row.
    if (m_cursor + 1 < int(m_view.size()))
        ++m_cursor;
    else
        m_eof = true;
}

void TDataSet::Prior()
{
    CheckBrowseMode();
    if (m_bof)
        return;
    m_eof = false;
    // Mirror of Next: the first row stays current and m_bof reports the attempt to go before it.
    if (m_cursor > 0)
        --m_cursor;
    else
        m_bof = true;
}

int TDataSet::RecNo() const
{
    return Active() && m_cursor >= 0 ? m_cursor + 1 : 0;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (m_view.empty())
        return;
    SetCursor(recNo - 1);
    m_bof = m_eof = false;
}

int TDataSet::RecordCount() const
{
    return Active() ? int(m_view.size()) : 0;
}

bool TDataSet::IsEmpty() const
{
    // An insert in progress counts as content even if no row is visible yet.
    return RecordCount() == 0 && m_state != dsInsert;
}

// Translates a place in the view to one in m_order, where hidden records also count. With order
// {4, 7, 9} and view {4, 9}, place 1 gives 2; a place past the view gives the end, 3.
int TDataSet::OrderPosOfView(int viewPos) const
{
    if (viewPos >= int(m_view.size()))
        return int(m_order.size());
    const auto it = std::find(m_order.begin(), m_order.end(), m_view[size_t(viewPos)]);
    return int(it - m_order.begin());
}

// --- editing --------------------------------------------------------------

void TDataSet::AssignAutoIncrements(std::vector<Variant> &values)
{
    for (const TField *f : std::as_const(m_fieldList)) {
        if (f->AutoGenerateValue() != arAutoInc)
            continue;
        // A reference, so the counter moves on with each new record. Cancelling the insert does
        // not give the number back.
        int64_t &next = m_nextAutoInc[size_t(f->Index())];
        values[size_t(f->Index())] = f->Convert(Variant(static_cast<long long>(next)));
        next += f->AutoIncrementStep();
    }
}

void TDataSet::StartNewRecord(bool append)
{
    CheckBrowseMode();
    std::vector<Variant> buffer(size_t(FieldCount()), Variant::Null());
    AssignAutoIncrements(buffer);
    m_editBuffer = std::move(buffer);
    m_cursorBeforeInsert = m_cursor;
    // Append aims past the last visible row and Insert at the current one, which will then follow
    // the new row.
    m_insertViewPos = append || m_cursor < 0 ? int(m_view.size()) : m_cursor;
    if (!append && m_cursor < 0)
        m_insertViewPos = 0;
    m_state = dsInsert;
    m_bof = m_eof = false;
}

void TDataSet::Append()
{
    StartNewRecord(true);
}

void TDataSet::Insert()
{
    StartNewRecord(false);
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    // With no row to edit, a new one is started instead.
    if (m_view.empty()) {
        Insert();
        return;
    }
    const Record &r = m_records[size_t(m_view[size_t(m_cursor)])];
    CheckNotHeld(r);
    // A copy, so Cancel only has to throw the buffer away.
    m_editBuffer = r.values;
    m_state = dsEdit;
}

void TDataSet::MarkChanged(Record &r, TUpdateStatus status)
{
    // Only the first change of a record raises the count and takes a sequence number; later ones
    // keep its place in the order.
    if (r.status == usUnmodified) {
        ++m_pendingCount;
        r.changeSeq = ++m_changeSeq;
    }
    r.status = status;
    r.updateError.clear();
}

void TDataSet::Post()
{
    CheckActive();
    if (m_state != dsEdit && m_state != dsInsert)
        throw EDatabaseError(
            QStringLiteral("El conjunto de datos '%1' no está en modo de edición o inserción")
                .arg(objectName()));
    // Checked before anything is moved, so after an error the edit is still open and can be
    // completed or cancelled. Fields that generate their value are exempt.
    for (const TField *f : std::as_const(m_fieldList))
        if (f->Required() && f->AutoGenerateValue() != arAutoInc &&
            isNullish(m_editBuffer[size_t(f->Index())]))
            throw EDatabaseError(
                QStringLiteral("El campo '%1' debe tener un valor").arg(f->FieldName()));

    if (m_state == dsInsert) {
        const TRecordId id = TRecordId(m_records.size());
        Record r;
        r.values = std::move(m_editBuffer);
        if (m_cachedUpdates)
            MarkChanged(r, usInserted);
        // Worked out before r is moved into m_records.
        const bool visible = RecordVisible(r);
        // Uses m_view to find the place, so it has to run before the new id is added there.
        m_order.insert(m_order.begin() + OrderPosOfView(m_insertViewPos), id);
        m_records.push_back(std::move(r));
        if (visible) {
            m_view.insert(m_view.begin() + m_insertViewPos, id);
            m_cursor = m_insertViewPos;
        } else {
            // The filter hides the new record, so the cursor goes to the row at that place, or to
            // the last one.
            SetCursor(m_insertViewPos);
        }
    } else {
        Record &r = m_records[size_t(m_view[size_t(m_cursor)])];
        if (m_cachedUpdates && r.status == usUnmodified) {
            // The values before the first change are kept; further posts to the same record do not
            // overwrite them.
            r.oldValues = r.values;
            MarkChanged(r, usModified);
        }
        r.values = std::move(m_editBuffer);
        // If the edit makes the record fail the filter, it leaves the view and the following row
        // takes its place under the cursor.
        if (!RecordVisible(r)) {
            m_view.erase(m_view.begin() + m_cursor);
            SetCursor(m_cursor);
        }
    }
    m_editBuffer.clear();
    m_state = dsBrowse;
    m_bof = m_eof = m_view.empty();
}

// Does nothing in browse or closed state, so Delete and EmptyDataSet can call it without testing.
void TDataSet::Cancel()
{
    if (m_state == dsInsert)
        SetCursor(m_cursorBeforeInsert);
    if (m_state == dsInsert || m_state == dsEdit) {
        m_editBuffer.clear();
        m_state = dsBrowse;
        m_bof = m_eof = m_view.empty();
    }
}

void TDataSet::Delete()
{
    CheckActive();
    // The record being inserted is not stored yet, so deleting it just means cancelling.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_view.empty())
        throw EDatabaseError(
            QStringLiteral("No se puede realizar esta operación en el conjunto de datos vacío '%1'")
                .arg(objectName()));
    const TRecordId id = m_view[size_t(m_cursor)];
    Record &r = m_records[size_t(id)];
    CheckNotHeld(r);
    // A stored record stays in m_records and m_order marked usDeleted, as a pending change. Its
    // old values are saved only if unmodified, since a modified one already has them.
    if (m_cachedUpdates && r.status != usInserted) {
        if (r.status == usUnmodified)
            r.oldValues = r.values;
        MarkChanged(r, usDeleted);
    } else {
        // A record removed outright, such as an inserted one still pending, also leaves the count
        // of changes.
        if (r.status != usUnmodified)
            --m_pendingCount;
        // The slot is emptied but not erased, because erasing it would shift the ids of all later
        // records.
        r = Record{};
        r.live = false;
        m_order.erase(std::find(m_order.begin(), m_order.end(), id));
    }
    m_view.erase(m_view.begin() + m_cursor);
    SetCursor(m_cursor);
    m_bof = m_eof = m_view.empty();
}

void TDataSet::AppendRecord(const QList<Variant> &values)
{
    Append();
    try {
        // Surplus values are ignored, and fields without one keep their null or generated value.
        for (int i = 0; i < values.size() && i < FieldCount(); ++i) {
            TField *f = m_fieldList[i];
            // Lets a caller pass null for a read-only field, such as a generated one, without an
            // attempt to write it.
            if (f->ReadOnly() && isNullish(values[i]))
                continue;
            f->SetValue(values[i]);
        }
        Post();
    } catch (...) {
        // Ends the insert after a failed value or Post, so the dataset does not stay in insert
        // mode.
        Cancel();
        throw;
    }
}

void TDataSet::EmptyDataSet()
{
    CheckActive();
    Cancel();
    // Cleared by hand because ClearRecords refuses an open dataset. No deletions are recorded, and
    // m_nextAutoInc is left alone, so numbering goes on from where it was.
    m_records.clear();
    m_order.clear();
    m_view.clear();
    m_pendingCount = 0;
    m_heldCount = 0;
    m_cursor = -1;
    m_bof = m_eof = true;
}

} // namespace data
