#include "host/data/SQuery.h"

#include "host/data/SqlValues.h"
#include "platform/data/SqlValues.h"
#include "platform/rtl/Exception.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <bit>
#include <type_traits>

namespace host {

using data::TField;
using data::TUpdateRecord;

namespace {

const QString kSavepoint = QStringLiteral("znm_fila");
const QString kSetSavepoint = QStringLiteral("SAVEPOINT ") + kSavepoint;
const QString kReleaseSavepoint = QStringLiteral("RELEASE SAVEPOINT ") + kSavepoint;
// Most values one statement binds: both engines take more (SQLite 32766,
// PostgreSQL 65535).
constexpr int kMaxValues = 30000;

bool IsIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A table name as the statements may write it: name or schema.name.
bool IsTableName(const QString &name)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return re.match(name).hasMatch();
}

// The marker under which a field's value travels.
QString MarkerName(const TField &f, const QString &prefix = QString())
{
    return prefix +
           (IsIdentifier(f.FieldName()) ? f.FieldName() : QStringLiteral("F%1").arg(f.Index()));
}

// Fields whose old value can find a row again: exact types only.
bool Comparable(const TField &f)
{
    switch (f.DataType()) {
    case data::ftMemo:
    case data::ftWideMemo:
    case data::ftBlob:
    case data::ftFloat:
    case data::ftSingle:
    case data::ftUnknown:
        return false;
    default:
        return true;
    }
}

// PostgreSQL folds unquoted names to lower case; a column keeps the
// spelling the statement gives it, as on the other engines.
QString SpelledAsInStatement(const QString &name, const QString &text)
{
    if (name != name.toLower())
        return name;
    const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$])") +
                                    QRegularExpression::escape(name) +
                                    QStringLiteral("(?![A-Za-z0-9_$])"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(0) : name;
}

// Whether binding `b` where `a` is bound would change nothing the engine
// receives: the same type and value, a null text or blob told apart from
// an empty one, -0.0 from 0.0. Other types count as different.
bool SameBinding(const QVariant &a, const QVariant &b)
{
    if (a.metaType() != b.metaType())
        return false;
    const auto same = [&](auto *type) {
        using T = std::remove_pointer_t<decltype(type)>;
        return *static_cast<const T *>(a.constData()) == *static_cast<const T *>(b.constData());
    };
    switch (a.typeId()) {
    case QMetaType::UnknownType:
        return true; // both unset: NULL
    case QMetaType::Int:
        return same(static_cast<int *>(nullptr));
    case QMetaType::LongLong:
        return same(static_cast<qlonglong *>(nullptr));
    case QMetaType::Bool:
        return same(static_cast<bool *>(nullptr));
    case QMetaType::Double:
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case QMetaType::QString: {
        const QString &x = *static_cast<const QString *>(a.constData());
        const QString &y = *static_cast<const QString *>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    case QMetaType::QByteArray: {
        const QByteArray &x = *static_cast<const QByteArray *>(a.constData());
        const QByteArray &y = *static_cast<const QByteArray *>(b.constData());
        return x.isNull() == y.isNull() && x == y;
    }
    default:
        return false;
    }
}

} // namespace

SQuery::SQuery(QObject *owner) : data::TDataSet(owner) {}

SQuery::~SQuery() = default;

QString SQuery::Label() const
{
    return QStringLiteral("SQuery '%1'").arg(objectName());
}

void SQuery::SetConnection(SDatabase *connection)
{
    m_connection = connection;
}

void SQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
    RebuildParams();
}

void SQuery::AddSQL(const QString &line)
{
    Close();
    m_sql.append(line);
    RebuildParams();
}

void SQuery::ClearSQL()
{
    SetSQL({});
}

void SQuery::SetText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetSQL(lines);
}

void SQuery::RebuildParams()
{
    const data::TParams before = m_params;
    m_params.ParseSQL(Text(), true);
    for (int i = 0; i < m_params.Count(); ++i) {
        data::TParam *p = m_params.Items(i);
        if (const data::TParam *old = before.FindParam(p->Name())) {
            p->SetDataType(old->DataType());
            p->SetParamType(old->ParamType());
            if (!old->IsNull())
                p->SetValue(old->Value());
        }
    }
}

SDatabase &SQuery::CheckConnection(const QString &operation) const
{
    if (!m_connection)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: %2 sin conexión (Connection)").arg(Label(), operation));
    return *m_connection;
}

StatementOptions SQuery::Options(const QString &operation) const
{
    StatementOptions o;
    o.Operation = Label() + QStringLiteral(": ") + operation;
    o.ValuesInError = m_debugMode;
    o.LogToCategory = m_sLogSQL;
    return o;
}

void SQuery::ExecSQL()
{
    SDatabase &db = CheckConnection(QStringLiteral("ExecSQL"));
    m_rowsAffected = -1;
    m_rowsAffected = db.ExecuteUpdate(Text(), m_params, Options(QStringLiteral("ExecSQL")));
}

void SQuery::InternalOpen()
{
    SDatabase &db = CheckConnection(QStringLiteral("Open"));
    const StatementOptions options = Options(QStringLiteral("Open"));
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QVariant>> rows;
    {
        QSqlQuery query = db.Execute(Text(), m_params, options);
        if (!query.isSelect())
            throw rtl::EDatabaseError(
                QStringLiteral("%1: la sentencia no devuelve filas; use ExecSQL").arg(Label()));
        columns = DescribeColumns(query, db.Engine());
        if (db.Engine() == data::Engine::PG) {
            const QString resolved = db.ResolveConditionalParts(Text());
            for (ColumnInfo &c : columns)
                c.Name = SpelledAsInStatement(c.Name, resolved);
        }
        const int n = static_cast<int>(columns.size());
        while (query.next()) {
            std::vector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = query.value(i);
            rows.push_back(std::move(row));
        }
        if (query.lastError().isValid())
            throw db.StatementError(options.Operation, query.lastError(),
                                    db.ResolveConditionalParts(Text()));
    }
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        if (columns[i].Type == data::ftUnknown)
            columns[i].Type = TypeFromValues(rows, i);

    ClearRecords();
    std::vector<int> columnOf; // by field index
    if (FieldCount() == 0) {
        for (const ColumnInfo &c : columns) {
            // A join may return two columns of one name: the second is
            // told apart as NAME_1, NAME_2, ...
            QString name = c.Name;
            for (int k = 1; FindField(name); ++k)
                name = c.Name + QStringLiteral("_%1").arg(k);
            AddField(name, c.Type, c.Size);
            columnOf.push_back(static_cast<int>(columnOf.size()));
        }
        if (CachedUpdates())
            MarkGeneratedFields(ResolveUpdateTable());
    } else {
        for (TField *f : Fields()) {
            int found = -1;
            for (int i = 0; i < static_cast<int>(columns.size()) && found < 0; ++i)
                if (columns[i].Name.compare(f->FieldName(), Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0)
                throw rtl::EDatabaseError(
                    QStringLiteral("%1: la consulta no devuelve el campo '%2'")
                        .arg(Label(), f->FieldName()));
            columnOf.push_back(found);
        }
    }

    for (const std::vector<QVariant> &row : rows) {
        std::vector<rtl::Variant> values;
        values.reserve(columnOf.size());
        for (TField *f : Fields())
            values.push_back(data::FromSqlValue(row[columnOf[f->Index()]], f->DataType()));
        AppendLoadedRecord(std::move(values));
    }
}

QString SQuery::ResolveUpdateTable() const
{
    if (!m_updateTable.trimmed().isEmpty())
        return m_updateTable.trimmed();
    static const QRegularExpression from(
        QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_$]*(?:\\.[A-Za-z_][A-Za-z0-9_$]*)?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = m_connection ? m_connection->ResolveConditionalParts(Text()) : Text();
    const QRegularExpressionMatch m = from.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

void SQuery::MarkGeneratedFields(const QString &table)
{
    if (table.isEmpty() || !IsTableName(table))
        return;
    SDatabase &db = *m_connection;
    QStringList generated;
    if (db.Engine() == data::Engine::SQLite) {
        // Only a lone INTEGER PRIMARY KEY is filled by the engine: it is
        // the row id.
        const QString rowId = db.SqliteRowIdColumn(table);
        if (!rowId.isEmpty())
            generated << rowId;
    } else {
        const qsizetype dot = table.indexOf(QLatin1Char('.'));
        const QString schema = dot < 0 ? QString() : table.left(dot);
        const QString name = dot < 0 ? table : table.mid(dot + 1);
        QSqlQuery info = db.ExecInternal(
            QStringLiteral("SELECT column_name FROM information_schema.columns"
                           " WHERE table_schema = COALESCE(NULLIF(?, ''), current_schema())"
                           "   AND table_name = lower(?)"
                           "   AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"),
            {schema.toLower(), name});
        while (info.next())
            generated << info.value(0).toString();
    }
    for (const QString &column : generated)
        if (TField *f = FindField(column))
            f->MakeAutoIncrement();
}

void SQuery::BeginApplyUpdates()
{
    SDatabase &db = CheckConnection(QStringLiteral("ApplyUpdates"));
    m_applyTable = ResolveUpdateTable();
    if (m_applyTable.isEmpty() || !IsTableName(m_applyTable))
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no se puede determinar la tabla que se actualiza; "
                           "indíquela en UpdateTableName")
                .arg(Label()));
    m_ownTransaction = !db.InTransaction();
    m_applyPending = ChangeCount();
    m_applyBroken = false;
    m_applyBrokenReason.clear();
    EndApplyStatements();
    m_applySQLite = db.Engine() == data::Engine::SQLite;
    m_applyOptions = Options(QStringLiteral("ApplyUpdates"));
}

void SQuery::EnsureApplyTransaction()
{
    // The apply's own transaction starts with its first statement; after a
    // batch was undone by rolling it back, the next statement starts it
    // again.
    if (m_ownTransaction && !m_connection->InTransaction())
        m_connection->StartTransaction();
}

void SQuery::EndApplyStatements()
{
    m_savepoint.reset();
    m_release.reset();
    m_insert.reset();
    m_chunkText.clear();
}

void SQuery::EndApplyUpdates(int /*errorCount*/)
{
    SDatabase &db = *m_connection;
    const bool own = m_ownTransaction;
    m_ownTransaction = false;
    EndApplyStatements();
    if (m_applyBroken) {
        // A savepoint could not be undone: nothing of this apply is
        // trusted, so nothing is marked done.
        if (own && db.InTransaction())
            db.Rollback();
        throw rtl::EDatabaseError(
            QStringLiteral("%1: ApplyUpdates no pudo deshacer una fila fallida (%2); no se aplicó "
                           "ningún cambio")
                .arg(Label(), m_applyBrokenReason));
    }
    if (own) {
        if (db.InTransaction())
            db.Commit();
        return;
    }
    // Inside the caller's transaction: what this apply wrote is done only
    // once that transaction commits, and pending again if it does not.
    HoldApplied();
    if (!m_awaitingTransaction) {
        m_awaitingTransaction = true;
        db.WhenTransactionEnds(this, [this](bool committed) {
            m_awaitingTransaction = false;
            ReleaseHeld(committed);
        });
    }
}

void SQuery::ApplyRecordUpdate(TUpdateRecord &update)
{
    SDatabase &db = *m_connection;
    EnsureApplyTransaction();
    // Declared first so that a failed statement is released only after the
    // rollback to the savepoint: PostgreSQL refuses everything, releasing
    // included, inside a transaction that a failure aborted.
    QSqlQuery query = db.NewQuery();
    ExecRowSavepoint(m_savepoint, kSetSavepoint);
    try {
        switch (update.Status) {
        case data::usInserted:
            ApplyInsert(update, query);
            break;
        case data::usModified:
            ApplyModify(update, query);
            break;
        case data::usDeleted:
            ApplyDelete(update, query);
            break;
        case data::usUnmodified:
            break;
        }
        query.finish();
        ExecRowSavepoint(m_release, kReleaseSavepoint);
    } catch (...) {
        try {
            db.ExecInternal(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            db.ExecInternal(kReleaseSavepoint);
        } catch (const rtl::Exception &e) {
            m_applyBroken = true;
            m_applyBrokenReason = e.Message();
            qWarning("%s: %s", qPrintable(Label()), qPrintable(e.Message()));
        }
        throw;
    }
}

bool SQuery::ApplyInsertBatch(std::vector<TUpdateRecord> &batch)
{
    SDatabase &db = *m_connection;
    if (m_applyBroken)
        return false;
    const InsertStatement &s = ApplyInsertStatement();
    if (s.Written.isEmpty())
        return false;
    // The first statement of a transaction of the apply's own needs no
    // savepoint: undoing it is rolling that transaction back. An apply that
    // is this one statement needs no transaction at all: a statement is
    // atomic by itself.
    const bool fresh = m_ownTransaction && !db.InTransaction();
    // SQLite runs in the process: a one-row insert prepared once and run for
    // each row costs no round trip, while the driver binds the markers of
    // one statement in time that grows with the square of their number.
    const int chunk =
        m_applySQLite ? 1 : std::max(1, std::min<int>(kBatchRows, kMaxValues / s.Written.size()));
    const bool alone = fresh && int(batch.size()) == m_applyPending && int(batch.size()) <= chunk;
    if (fresh && !alone)
        db.StartTransaction();
    else if (!fresh)
        ExecRowSavepoint(m_savepoint, kSetSavepoint);
    // The statement being run, kept on the connection from one apply to the
    // next (on PostgreSQL a chunk is then one round trip).
    QString running;
    try {
        for (auto it = batch.begin(); it != batch.end();) {
            const int rows = int(std::min<std::ptrdiff_t>(chunk, batch.end() - it));
            InsertChunk(it, rows, running);
            it += rows;
        }
        if (!fresh)
            ExecRowSavepoint(m_release, kReleaseSavepoint);
        return true;
    } catch (const std::exception &) {
        try {
            if (alone) {
                // Nothing was written.
            } else if (fresh) {
                db.Rollback();
            } else {
                db.ExecInternal(QStringLiteral("ROLLBACK TO SAVEPOINT ") + kSavepoint);
                db.ExecInternal(kReleaseSavepoint);
            }
            // The failure may be the statement's own (a table changed under
            // it): the next use prepares it anew. Released only now, outside
            // the failed part, which PostgreSQL would refuse it in.
            if (db.Connected())
                db.ReleaseKept(running);
        } catch (const rtl::Exception &e) {
            m_applyBroken = true;
            m_applyBrokenReason = e.Message();
        }
        return false;
    }
}

void SQuery::InsertChunk(std::vector<TUpdateRecord>::iterator first, int rows, QString &running)
{
    SDatabase &db = *m_connection;
    const InsertStatement &s = ApplyInsertStatement();
    // The statement with `marker(field, row)` for each value.
    const auto statement = [&](const auto &marker) {
        QString text = s.Head;
        for (int r = 0; r < rows; ++r) {
            text += r ? QStringLiteral(", (") : QStringLiteral("(");
            for (int i = 0; i < s.Written.size(); ++i)
                text += (i ? QStringLiteral(", ") : QString()) + marker(*s.Written[i], r);
            text += QLatin1Char(')');
        }
        return text + s.Tail;
    };
    if (m_chunkRows != rows || m_chunkText.isEmpty()) {
        m_chunkText = statement([](const TField &, int) { return QStringLiteral("?"); });
        m_chunkRows = rows;
    }
    running = m_chunkText;
    QSqlQuery &query = db.PreparedKept(running, m_applyOptions.Operation);
    // A value the statement holds already from its last run is not bound
    // again: most of a log's values repeat from row to row, and Qt's bind
    // costs more than the comparison.
    const qsizetype bound = query.boundValues().size();
    int pos = 0;
    for (int r = 0; r < rows; ++r)
        for (const TField *f : s.Written) {
            const QVariant value = ToSqlValue(first[r].Values[f->Index()], f->DataType());
            if (pos >= bound || !SameBinding(query.boundValue(pos), value))
                query.bindValue(pos, value);
            ++pos;
        }
    if (db.LogsStatements(m_applyOptions)) {
        LoggedStatement entry;
        entry.Text = statement([](const TField &f, int r) {
            return QLatin1Char(':') + MarkerName(f) + QStringLiteral("_%1").arg(r + 1);
        });
        for (int r = 0; r < rows; ++r)
            for (const TField *f : s.Written)
                entry.Values.append({MarkerName(*f) + QStringLiteral("_%1").arg(r + 1),
                                     first[r].Values[f->Index()]});
        db.LogStatement(entry, m_applyOptions);
    }
    if (!query.exec()) {
        const data::ESqlError error =
            db.StatementError(m_applyOptions.Operation, query.lastError(), running);
        query.finish();
        throw error;
    }
    if (s.ReturnsRowId) {
        ReadRowId(first[0], query); // one row per statement on SQLite
        query.finish();
        return;
    }
    // Both engines return the rows of a multi-row INSERT ... RETURNING in
    // the order of its VALUES.
    for (int r = 0; r < rows && !s.Returned.isEmpty() && query.next(); ++r)
        for (int i = 0; i < s.Returned.size(); ++i) {
            TField *f = s.Returned[i];
            first[r].Values[f->Index()] =
                f->Convert(data::FromSqlValue(query.value(i), f->DataType()));
        }
    query.finish();
}

void SQuery::ExecRowSavepoint(std::optional<QSqlQuery> &held, const QString &text)
{
    SDatabase &db = *m_connection;
    if (!m_applySQLite) {
        // PostgreSQL cannot prepare savepoint statements.
        db.ExecInternal(text);
        return;
    }
    const QString operation =
        db.objectName().isEmpty() ? QStringLiteral("SDatabase") : db.objectName();
    if (!held) {
        QSqlQuery query = db.NewQuery();
        if (!query.prepare(text))
            throw db.StatementError(operation, query.lastError(), text);
        held = std::move(query);
    }
    if (!held->exec())
        throw db.StatementError(operation, held->lastError(), text);
}

SQuery::InsertStatement &SQuery::ApplyInsertStatement()
{
    if (m_insert)
        return *m_insert;
    InsertStatement &s = m_insert.emplace();
    QStringList columns, markers, returning;
    for (TField *f : Fields()) {
        if (f->InUpdate()) {
            const QString marker = MarkerName(*f);
            columns << f->FieldName();
            markers << QLatin1Char(':') + marker;
            s.Params.CreateParam(f->DataType(), marker, data::ptInput);
            s.Written << f;
        } else if (f->AutoGenerateValue() == data::arAutoInc) {
            returning << f->FieldName();
            s.Returned << f;
        }
    }
    s.Head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                 .arg(m_applyTable, columns.join(QStringLiteral(", ")));
    // On SQLite the row id of a one-row insert comes with it, while a
    // RETURNING clause makes the engine gather the returned rows aside and
    // the driver fetch them: the table's row id column is read that way.
    s.ReturnsRowId = m_applySQLite && s.Returned.size() == 1 &&
                     m_connection->SqliteRowIdColumn(m_applyTable)
                             .compare(s.Returned.first()->FieldName(), Qt::CaseInsensitive) == 0;
    if (!returning.isEmpty() && !s.ReturnsRowId)
        s.Tail = QStringLiteral(" RETURNING ") + returning.join(QStringLiteral(", "));
    s.Text = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_applyTable)
                               : s.Head + QLatin1Char('(') + markers.join(QStringLiteral(", ")) +
                                     QLatin1Char(')');
    s.Text += s.Tail;
    return s;
}

void SQuery::ApplyInsert(TUpdateRecord &update, QSqlQuery &query)
{
    InsertStatement &s = ApplyInsertStatement();
    for (int i = 0; i < s.Written.size(); ++i) {
        const TField *f = s.Written[i];
        data::TParam *p = s.Params.Items(i);
        // As a parameter made for this row: SetValue types an untyped one.
        p->SetDataType(f->DataType());
        p->SetValue(update.Values[f->Index()]);
    }
    m_connection->Execute(query, s.Text, s.Params, m_applyOptions);
    if (s.ReturnsRowId) {
        ReadRowId(update, query);
        return;
    }
    if (!s.Returned.isEmpty() && query.next()) {
        for (int i = 0; i < s.Returned.size(); ++i) {
            TField *f = s.Returned[i];
            update.Values[f->Index()] =
                f->Convert(data::FromSqlValue(query.value(i), f->DataType()));
        }
    }
}

void SQuery::ReadRowId(TUpdateRecord &update, const QSqlQuery &query) const
{
    TField *f = m_insert->Returned.first();
    update.Values[f->Index()] = f->Convert(data::FromSqlValue(query.lastInsertId(), f->DataType()));
}

QString SQuery::RowCondition(const TUpdateRecord &update, data::TParams &params) const
{
    const std::vector<rtl::Variant> &old =
        update.OldValues.empty() ? update.Values : update.OldValues;
    QList<TField *> keys;
    for (TField *f : Fields())
        if (f->ProviderFlags().testFlag(data::pfInKey))
            keys << f;
    if (keys.isEmpty())
        for (TField *f : Fields())
            if (f->ProviderFlags().testFlag(data::pfInWhere) && Comparable(*f))
                keys << f;
    if (keys.isEmpty())
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no hay campos con que encontrar la fila en la tabla").arg(Label()));
    QStringList parts;
    for (TField *f : keys) {
        const rtl::Variant &v = old[f->Index()];
        if (v.IsNull() || v.IsEmpty()) {
            parts << f->FieldName() + QStringLiteral(" IS NULL");
            continue;
        }
        const QString marker = MarkerName(*f, QStringLiteral("OLD_"));
        parts << f->FieldName() + QStringLiteral(" = :") + marker;
        params.CreateParam(f->DataType(), marker, data::ptInput)->SetValue(v);
    }
    return parts.join(QStringLiteral(" AND "));
}

void SQuery::ApplyModify(TUpdateRecord &update, QSqlQuery &query)
{
    data::TParams params;
    QStringList assignments;
    for (TField *f : Fields()) {
        if (!f->InUpdate())
            continue;
        assignments << f->FieldName() + QStringLiteral(" = :") + MarkerName(*f);
        params.CreateParam(f->DataType(), MarkerName(*f), data::ptInput)
            ->SetValue(update.Values[f->Index()]);
    }
    if (assignments.isEmpty())
        return;
    const QString where = RowCondition(update, params);
    const QString text = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(m_applyTable, assignments.join(QStringLiteral(", ")), where);
    m_connection->Execute(query, text, params, m_applyOptions);
    if (query.numRowsAffected() != 1)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: la fila por modificar no está en la tabla o cambió (%2 filas)")
                .arg(Label())
                .arg(query.numRowsAffected()));
}

void SQuery::ApplyDelete(TUpdateRecord &update, QSqlQuery &query)
{
    data::TParams params;
    const QString where = RowCondition(update, params);
    const QString text = QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_applyTable, where);
    m_connection->Execute(query, text, params, m_applyOptions);
    if (query.numRowsAffected() != 1)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: la fila por borrar no está en la tabla o cambió (%2 filas)")
                .arg(Label())
                .arg(query.numRowsAffected()));
}

} // namespace host
