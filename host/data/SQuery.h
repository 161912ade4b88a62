#pragma once

#include "host/data/SDatabase.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

#include <QList>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <optional>

namespace host {

// A direct SQL query on an SDatabase. Open runs the statement with the
// parameter values bound by name and fetches every row into the dataset's
// buffer; without declared fields, the fields come from the result, typed
// by the engine's description of the columns (see SqlValues.h). Declared
// fields take the result column of their name; one the result lacks makes
// Open fail.
//
// Params are rebuilt from the text whenever SQL changes: one input
// parameter per :NAME marker, in order of first appearance, conditional
// parts included. A parameter whose name was there before keeps its
// declared type, kind and value.
//
// Cached updates: with CachedUpdates on, appended, edited and deleted rows
// stay pending until ApplyUpdates writes them to the update table (the
// first table after FROM, unless UpdateTableName names one), one
// parameterised statement per row, built from the fields: inserts name the
// fields written by inserts (InUpdate), so database-generated counters are
// left out and their new values are read back into the row; updates and
// deletes find the row by its key fields (pfInKey), or else by the old
// values of its comparable pfInWhere fields, and must touch exactly one
// row. All rows of one apply run in one transaction (inside the caller's,
// when one is open). Consecutive inserts go as one batch, all of it or
// none: on PostgreSQL multi-row INSERT statements of up to kBatchRows rows,
// on SQLite one prepared one-row insert run for each row, under one
// savepoint, the statements kept on the connection for the next apply;
// when a row fails, the batch is undone and its rows are written one by
// one. Row by
// row, each row runs under a savepoint of its own, so a failing row leaves
// the others applied: PostgreSQL would otherwise abort the whole
// transaction at the first failure. The rows that reached the table are
// marked done; failing rows stay pending for the next apply. Inside the
// caller's transaction the rows written are held (data::TDataSet) until it
// ends: done when it commits, pending again when it is rolled back or
// lost, never written twice.
//
// With CachedUpdates on, Open also marks the result fields that the
// update table generates itself (SQLite: its INTEGER PRIMARY KEY;
// PostgreSQL: identity and serial columns) as auto-increment fields.
class SQuery : public data::TDataSet
{
    Q_OBJECT
    Q_PROPERTY(int Company READ Company WRITE SetCompany)
    Q_PROPERTY(bool DebugMode READ DebugMode WRITE SetDebugMode)
    Q_PROPERTY(bool SLogSQL READ SLogSQL WRITE SetSLogSQL)

public:
    // Most rows one multi-row INSERT carries.
    static constexpr int kBatchRows = 100;

    explicit SQuery(QObject *owner = nullptr);
    ~SQuery() override;

    SDatabase *Connection() const { return m_connection; }
    void SetConnection(SDatabase *connection);

    // The statement as lines; Text joins them with line breaks. Changing
    // the statement closes an open query and rebuilds Params.
    const QStringList &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void AddSQL(const QString &line);
    void ClearSQL();
    QString Text() const { return m_sql.join(QLatin1Char('\n')); }
    void SetText(const QString &text);

    data::TParams &Params() { return m_params; }
    const data::TParams &Params() const { return m_params; }
    // EDatabaseError "Parámetro 'X' no encontrado" when there is none.
    data::TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }

    // Runs a statement that returns no rows; the dataset's state and rows
    // are left as they are.
    void ExecSQL();
    // Rows changed by the last ExecSQL; -1 before any or when unknown.
    int RowsAffected() const { return m_rowsAffected; }

    // The table ApplyUpdates writes to; empty: taken from the statement.
    const QString &UpdateTableName() const { return m_updateTable; }
    void SetUpdateTableName(const QString &table) { m_updateTable = table; }

    // A company code the query carries for its owner; the query itself does
    // not use it.
    int Company() const { return m_company; }
    void SetCompany(int company) { m_company = company; }
    // The message of a failing statement lists the values bound to it.
    bool DebugMode() const { return m_debugMode; }
    void SetDebugMode(bool on) { m_debugMode = on; }
    // Every statement of this query is also written, with its values, to
    // the logging category znm.sql.
    bool SLogSQL() const { return m_sLogSQL; }
    void SetSLogSQL(bool on) { m_sLogSQL = on; }

protected:
    void InternalOpen() override;
    void BeginApplyUpdates() override;
    void EndApplyUpdates(int errorCount) override;
    void ApplyRecordUpdate(data::TUpdateRecord &update) override;
    bool ApplyInsertBatch(std::vector<data::TUpdateRecord> &batch) override;

private:
    SDatabase &CheckConnection(const QString &operation) const;
    StatementOptions Options(const QString &operation) const;
    QString Label() const;
    QString ResolveUpdateTable() const;
    void MarkGeneratedFields(const QString &table);
    // The insert statement of the running apply, built on its first insert:
    // the fields and their flags stay as they are while an apply runs.
    struct InsertStatement
    {
        // Spelled out: clang 14 takes a nested struct with member
        // initialisers for one it cannot build yet inside its enclosing class.
        InsertStatement() : ReturnsRowId(false) {}
        QString Text;                   // of one row, with :NAME markers
        QString Head;                   // "INSERT INTO t (a, b) VALUES "
        QString Tail;                   // " RETURNING c" or empty
        data::TParams Params;           // one per written field, in field order
        QList<data::TField *> Written;  // the fields bound to Params, in order
        QList<data::TField *> Returned; // generated counters read back
        bool ReturnsRowId;              // SQLite: Returned is the row id column
    };
    InsertStatement &ApplyInsertStatement();
    // Runs a savepoint statement of one row; SQLite keeps it prepared in
    // `held` for the rest of the apply.
    void ExecRowSavepoint(std::optional<QSqlQuery> &held, const QString &text);
    void EndApplyStatements();
    // Starts the apply's own transaction when it needs one and has none.
    void EnsureApplyTransaction();
    // Runs one multi-row insert of `rows` records with the statement the
    // connection keeps for it; `running` is set to that statement's text.
    void InsertChunk(std::vector<data::TUpdateRecord>::iterator first, int rows, QString &running);
    void ApplyInsert(data::TUpdateRecord &update, QSqlQuery &query);
    // The row id of the one-row insert `query` ran, into the row id field.
    void ReadRowId(data::TUpdateRecord &update, const QSqlQuery &query) const;
    void ApplyModify(data::TUpdateRecord &update, QSqlQuery &query);
    void ApplyDelete(data::TUpdateRecord &update, QSqlQuery &query);
    // The WHERE of updates and deletes, its values added to `params`.
    QString RowCondition(const data::TUpdateRecord &update, data::TParams &params) const;
    void RebuildParams();

    QPointer<SDatabase> m_connection;
    QStringList m_sql;
    data::TParams m_params;
    int m_rowsAffected = -1;
    QString m_updateTable;
    int m_company = 0;
    bool m_debugMode = false;
    bool m_sLogSQL = false;

    // during one ApplyUpdates
    QString m_applyTable;
    StatementOptions m_applyOptions;
    bool m_applySQLite = false;
    std::optional<InsertStatement> m_insert;
    QString m_chunkText; // the insert of m_chunkRows rows, with ? markers
    int m_chunkRows = 0;
    std::optional<QSqlQuery> m_savepoint;
    std::optional<QSqlQuery> m_release;
    bool m_ownTransaction = false;
    int m_applyPending = 0; // changes the apply sends
    bool m_applyBroken = false;
    QString m_applyBrokenReason;
    // Rows of this query are held until the caller's transaction ends.
    bool m_awaitingTransaction = false;
};

} // namespace host
