#include "platform/data/TProvider.h"

#include "platform/data/DataMessages.h"
#include "platform/data/LiteRows.h"
#include "platform/data/PgPipeline.h"
#include "platform/data/SqlEngine.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVarLengthArray>

#include <optional>

namespace {

constexpr int kSqlHandOver1 = 4096;
constexpr int kSqlHandOver2 = 4097;
// Rows of one multi-row INSERT, and changes of one savepoint group on PostgreSQL.
constexpr int kBatchRows = 100;
constexpr int kGroupChanges = 50;
// New rows of one pipeline: its results wait on the server while libpq still sends, so the
// round trip stays small enough for the sockets' buffers (larger applies go statement by
// statement).
constexpr int kPipelineRows = 1000;

bool holdsNul(const QVariant& v) {
    return v.typeId() == QMetaType::QString &&
           static_cast<const QString*>(v.constData())->contains(QChar(0));
}

bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a == b;
}

// Whether a column's values reach the client less exactly than the engine keeps them, so that
// only the engine's own text of the value finds the row again: times (the client holds
// milliseconds, the engine microseconds, and a time without zone read back through a zone). A
// real number comes back exactly as a double (bound back as the same double); a NUMERIC beyond a
// double's digits comes with its text.
bool needsText(const TSqlEngine& engine, QMetaType type) {
    if (!engine.keepsExactText()) return false;
    switch (type.id()) {
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            return true;
        default:
            return false;
    }
}

using Column = TProviderColumn;

// The engine's text of a change's original value, invalid when it carries none.
QVariant exactOf(const TProviderChange& c, const Column& col) {
    return col.value < c.exact.size() ? c.exact[col.value] : QVariant();
}

TProviderError makeError(const TProviderChange& c, int code, const QString& message,
                         const QString& nativeCode = {}, const QString& nativeText = {}) {
    return TProviderError{c.tag, c.kind, code, message, nativeCode, nativeText};
}

// The update error code for a refusal of the engine; each kind has a code of its own.
int updateCode(TSqlErrorKind kind) {
    switch (kind) {
        case TSqlErrorKind::ForeignKey: return updcode::ForeignKey;
        case TSqlErrorKind::NotNull: return updcode::NotNull;
        case TSqlErrorKind::Check: return updcode::Check;
        case TSqlErrorKind::Busy: return updcode::Busy;
        case TSqlErrorKind::ConnectionLost: return updcode::ConnectionLost;
        default: return updcode::Other;
    }
}

TProviderError engineError(const TSqlEngine& engine, const TProviderChange& c, const QSqlError& e) {
    const TSqlErrorKind kind = engine.classify(e);
    int code = updateCode(kind);
    QString message;
    // A duplicate key says whether the new row or the changed row clashed.
    if (kind == TSqlErrorKind::DuplicateKey && c.kind == ukInsert) {
        code = updcode::DuplicateInsert;
        message = datamsg::duplicateKeyInsert();
    } else if (kind == TSqlErrorKind::DuplicateKey && c.kind == ukModify) {
        code = updcode::DuplicateUpdate;
        message = datamsg::duplicateKeyUpdate();
    }
    const TServerStatus st = engine.failure(e, datamsg::statementFailed());
    if (message.isEmpty()) message = st.message;
    return makeError(c, code, message, st.nativeCode, st.nativeText);
}

}  // namespace

TProvider::TProvider(IAppServer& server, const TSqlEngine& engine, QString providerName,
                     QString tableName, QStringList keyFields)
    : server_(server),
      engine_(engine),
      providerName_(std::move(providerName)),
      tableName_(std::move(tableName)),
      keyFields_(std::move(keyFields)) {
    keyFields_.removeAll(QString());
}

TServerStatus TProvider::DataRequest(const QVariant& request) {
    const QVariantList items = request.toList();
    if (items.size() != 3 || items[0].toInt() != kSqlHandOver1 ||
        items[1].toInt() != kSqlHandOver2 || items[2].typeId() != QMetaType::QString)
        return TServerStatus::failure(datamsg::badProviderRequest());
    commandText_ = items[2].toString();
    return TServerStatus::success();
}

QSqlRecord TProvider::describeTable(const QSqlDatabase& db, QString* storedName) const {
    const quint64 connection = TSqlEngine::connectionId(db);
    if (connection && connection == described_.connection) {
        *storedName = described_.storedName;
        return described_.record;
    }
    *storedName = tableName_;
    QSqlRecord table = db.record(tableName_);
    if (table.isEmpty()) {
        const QString folded = engine_.foldUnquoted(tableName_);
        if (folded == tableName_) return table;
        table = db.record(folded);
        if (table.isEmpty()) return table;
        *storedName = folded;
    }
    described_ = {connection, *storedName, table, {}, {}};
    return table;
}

void TProvider::forgetConnection() const {
    described_ = {};
    insertTexts_.clear();
    statements_.clear();
    pipelineNames_.clear();
    statementsConnection_ = 0;
}

QString TProvider::CommandText() const {
    if (!commandText_.trimmed().isEmpty()) return commandText_;
    return QStringLiteral("SELECT * FROM ") + TSqlEngine::quoteIdentifier(tableName_);
}

std::unique_ptr<TProviderCursor> TProvider::Open(const TParams& params, int packetRecords,
                                                 TPacketSink& sink, TServerStatus& status) {
    const QSqlDatabase db = server_.database();
    if (!db.isOpen()) {
        status = TServerStatus::failure(datamsg::notConnected());
        return nullptr;
    }
    QString command = CommandText();
    if (commandText_.trimmed().isEmpty()) {
        QString stored;
        if (!describeTable(db, &stored).isEmpty())
            command = QStringLiteral("SELECT * FROM ") + TSqlEngine::quoteIdentifier(stored);
    }
    // A provider opens the same SQL again and again (a detail list at every step).
    if (command != parsedCommand_) {
        parsed_ = TParams::Parse(command);
        parsedCommand_ = command;
    }
    const TParsedSql& parsed = parsed_;
    const QVariantList values = params.BindValues(parsed);
    for (int i = 0; i < values.size(); ++i)
        if (holdsNul(values[i])) {
            status = TServerStatus::failure(datamsg::nulCharacter(parsed.placeholderNames[i]));
            return nullptr;
        }
    auto cursor =
        std::make_unique<TProviderCursor>(db, engine_, parsed.sql, values, keyFields_, selects_);
    status = cursor->open(packetRecords, sink);
    if (!status) return nullptr;
    return cursor;
}

// One apply of a change log: its steps in the order they run, and what they share (the
// connection, its statements by text, the columns, the changes by kind and the errors so far).
class TProvider::Apply {
public:
    Apply(TProvider& provider, const QStringList& fieldNames,
          const QList<TProviderChange>& changes, int maxErrors, QList<TProviderError>& errors,
          QHash<int, QVector<QVariant>>* generated)
        : provider_(provider),
          engine_(provider.engine_),
          fieldNames_(fieldNames),
          changes_(changes),
          maxErrors_(maxErrors),
          errors_(errors),
          generated_(generated) {}

    int run();

private:
    // The steps; those that may end the apply give its result when they do.
    std::optional<int> connect();
    std::optional<int> columnsAndKeys(const QSqlRecord& table);
    void sortChanges();
    void choosePipeline();
    std::optional<int> begin();
    void runAll();
    std::optional<int> again();
    int finish();

    // Every change refused alike, nothing of the apply kept.
    int failAll(int code, const QString& message, const QString& nativeCode = {},
                const QString& nativeText = {});
    // Every change refused by a failure of the engine (the errors so far dropped).
    int failAll(const TServerStatus& st);
    bool tooMany() const { return maxErrors_ >= 0 && refused_ > maxErrors_; }
    // The loops end at too many errors and at a lock wait run out alike.
    bool stopped() const { return tooMany() || busy_.has_value(); }
    void refuse(const TProviderError& e) {
        errors_ << e;
        ++refused_;
    }

    bool exec(const QString& sql, QSqlError* error = nullptr);
    QSqlQuery* statement(const QString& sql, QSqlError& error);
    void savepoint(const char* name);
    void release(const char* name);
    void rollbackTo(const char* name);
    void failedWith(const QSqlError& e, int tag);
    // The caller's transaction back to before the apply, its savepoint gone.
    void undoInCallers();

    // Updates and deletes.
    bool isKey(const Column& c) const;
    bool compared(const TProviderChange& c, const Column& col) const;
    void whereOf(QString& sql, const TProviderChange& c) const;
    void bindWhere(QSqlQuery& q, int& pos, const TProviderChange& c) const;
    bool runOne(const TProviderChange& c, QSqlError& failure,
                std::optional<TProviderError>& refusal);
    void runChanges(const QList<const TProviderChange*>& list);
    bool groupInSavepoint(const QList<const TProviderChange*>& list, int start, int end);
    void changesOneByOne(const QList<const TProviderChange*>& list, int start, int end);

    // New rows.
    bool lacksKey(const TProviderChange& c) const;
    QList<const Column*> readBack(const TProviderChange& c) const;
    QList<const Column*> setColumns(const TProviderChange& c) const;
    QString insertSql(int count, const QList<const Column*>& cols,
                      const QList<const Column*>& returning) const;
    QString buildInsertSql(int count, const QList<const Column*>& cols,
                           const QList<const Column*>& returning) const;
    bool insertRows(const QList<const TProviderChange*>& rows, int first, int count,
                    const QList<const Column*>& cols, QSqlError& failure);
    // Whether the change sets exactly those columns (the others null).
    bool setsColumns(const TProviderChange& c, const QList<const Column*>& cols) const;
    int groupFrom(int i, const QList<const Column*>& cols, int perStatement) const;
    void runInserts();
    void runPipeline(int perStatement);

    void markNotApplied();

    TProvider& provider_;
    const TSqlEngine& engine_;
    const QStringList& fieldNames_;
    const QList<TProviderChange>& changes_;
    const int maxErrors_;
    QList<TProviderError>& errors_;
    QHash<int, QVector<QVariant>>* generated_;

    QSqlDatabase db_;
    QString storedName_;
    QList<Column> columns_;
    QList<Column> keys_;
    QString table_;  // quoted
    QList<const TProviderChange*> deletes_, modifies_, inserts_;
    QList<TProviderError> refusedBefore_;  // refused before anything was sent
    int refused_ = 0;
    // New rows only, on PostgreSQL, with values the pipeline binds and no generated key to give
    // back: the fast pass sends the apply's savepoint, its batches and the savepoint's release
    // in one round trip.
    bool pipelined_ = false;
    bool releasedInPipeline_ = false;
    bool ownTransaction_ = false;

    // Where a failed statement spoils the transaction, the apply first runs without group and
    // row savepoints; only when a statement fails, it goes back to its start and runs again
    // carefully, each group and then each row of a failed group inside a savepoint.
    bool careful_ = true;
    bool failed_ = false;      // a statement failed in the fast pass
    bool sawFailure_ = false;  // any statement failed
    // A statement waited its lock wait out (another connection holds the rows or the file):
    // the apply ends at once, nothing of it kept, rather than wait again for every other row.
    std::optional<QSqlError> busy_;
    int busyTag_ = -1;
};

int TProvider::ApplyUpdates(const QStringList& fieldNames, const QList<TProviderChange>& changes,
                            int maxErrors, QList<TProviderError>& errors,
                            QHash<int, QVector<QVariant>>* generated) {
    errors.clear();
    if (generated) generated->clear();
    if (changes.isEmpty()) return 0;
    Apply apply(*this, fieldNames, changes, maxErrors, errors, generated);
    return apply.run();
}

int TProvider::Apply::run() {
    if (const auto ended = connect()) return *ended;
    sortChanges();
    // The statements are kept for the connection (on PostgreSQL a prepare is a round trip).
    const quint64 connection = TSqlEngine::connectionId(db_);
    if (provider_.statementsConnection_ != connection) {
        provider_.statements_.clear();
        provider_.pipelineNames_.clear();
        provider_.statementsConnection_ = connection;
    }
    careful_ = !engine_.failureSpoilsTransaction();
    refusedBefore_ = errors_;
    refused_ = static_cast<int>(errors_.size());
    choosePipeline();
    if (const auto ended = begin()) return *ended;
    runAll();
    if (failed_ && !busy_)
        if (const auto ended = again()) return *ended;
    // A table changed under the provider is described and prepared anew next time.
    if (sawFailure_) provider_.forgetConnection();
    return finish();
}

int TProvider::Apply::failAll(int code, const QString& message, const QString& nativeCode,
                              const QString& nativeText) {
    if (generated_) generated_->clear();  // nothing of the apply is kept
    for (const TProviderChange& c : changes_)
        errors_ << makeError(c, code, message, nativeCode, nativeText);
    return static_cast<int>(errors_.size());
}

int TProvider::Apply::failAll(const TServerStatus& st) {
    errors_.clear();
    return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
}

// The connection and the table: refused at once when there is no provider's table to write to.
std::optional<int> TProvider::Apply::connect() {
    if (provider_.IsReadOnly())
        return failAll(updcode::ReadOnly, datamsg::providerReadOnly(provider_.providerName_));
    db_ = provider_.server_.database();
    if (!db_.isOpen()) return failAll(updcode::ConnectionLost, datamsg::notConnected());
    // A spoiled transaction refuses every statement, the table's description too: say why.
    const TTransactionState state = engine_.transactionState(db_);
    if (state == TTransactionState::Failed)
        return failAll(updcode::Other, datamsg::failedTransaction());
    if (state == TTransactionState::Unknown)  // the engine no longer answers on this connection
        return failAll(updcode::ConnectionLost, datamsg::connectionLost());
    const QSqlRecord table = provider_.describeTable(db_, &storedName_);
    if (table.isEmpty()) {
        // No description: the table is missing, or the engine does not answer any more.
        if (!db_.isOpen()) return failAll(updcode::ConnectionLost, datamsg::connectionLost());
        QSqlError error;
        if (!engine_.answers(db_, &error)) {
            const bool lost = engine_.classify(error) == TSqlErrorKind::ConnectionLost;
            const TServerStatus st = engine_.failure(error, datamsg::statementFailed());
            return failAll(lost ? updcode::ConnectionLost : updcode::Other, st.message,
                           st.nativeCode, st.nativeText);
        }
        return failAll(updcode::BadChange, datamsg::badChange(provider_.tableName_));
    }
    return columnsAndKeys(table);
}

// The change's values that belong to the table's columns; the others (calculated, joined) stay
// on the client. Found once for the field names of the data set that applies (kept with the
// description). Every key field must be one of them.
std::optional<int> TProvider::Apply::columnsAndKeys(const QSqlRecord& table) {
    Described& described = provider_.described_;
    if (described.fieldNames != fieldNames_ || described.fieldNames.isEmpty()) {
        described.columns.clear();
        provider_.insertTexts_.clear();
        for (int i = 0; i < fieldNames_.size(); ++i) {
            const int t = table.indexOf(fieldNames_[i]);
            if (t < 0) continue;
            described.columns << Column{i, TSqlEngine::quoteIdentifier(table.fieldName(t)),
                                        needsText(engine_, table.field(t).metaType())};
        }
        described.fieldNames = fieldNames_;
    }
    columns_ = described.columns;
    for (const QString& k : std::as_const(provider_.keyFields_)) {
        bool found = false;
        for (const Column& c : std::as_const(columns_))
            if (fieldNames_[c.value].compare(k, Qt::CaseInsensitive) == 0) {
                keys_ << c;
                keys_.last().byTextOnly = false;
                found = true;
            }
        if (!found) return failAll(updcode::BadChange, datamsg::badChange(k));
    }
    table_ = TSqlEngine::quoteIdentifier(storedName_);
    return std::nullopt;
}

// Changes that cannot go to the engine at all are refused before anything is sent; the others
// by kind.
void TProvider::Apply::sortChanges() {
    for (const TProviderChange& c : changes_) {
        const bool needsOriginal = c.kind != ukInsert;
        if (c.current.size() != fieldNames_.size() ||
            (needsOriginal && c.original.size() != fieldNames_.size())) {
            errors_ << makeError(c, updcode::BadChange,
                                 datamsg::badChange(provider_.providerName_));
            continue;
        }
        QString nulField;
        if (c.kind != ukDelete)
            for (const Column& col : std::as_const(columns_))
                if (holdsNul(c.current[col.value])) nulField = fieldNames_[col.value];
        if (!nulField.isEmpty()) {
            errors_ << makeError(c, updcode::NulCharacter, datamsg::nulCharacter(nulField));
            continue;
        }
        (c.kind == ukDelete ? deletes_ : c.kind == ukModify ? modifies_ : inserts_) << &c;
    }
}

void TProvider::Apply::choosePipeline() {
    pipelined_ = engine_.sendsInPipeline() && errors_.isEmpty() && deletes_.isEmpty() &&
                 modifies_.isEmpty() && !inserts_.isEmpty() && inserts_.size() <= kPipelineRows;
    for (const TProviderChange* c : std::as_const(inserts_)) {
        for (const Column& k : std::as_const(keys_))
            if (generated_ && c->current[k.value].isNull()) pipelined_ = false;
        for (const Column& col : std::as_const(columns_))
            if (!pgpipeline::canBind(c->current[col.value])) pipelined_ = false;
        if (!pipelined_) break;
    }
}

// A transaction of the apply's own, or a savepoint inside the caller's.
std::optional<int> TProvider::Apply::begin() {
    ownTransaction_ = engine_.transactionState(db_) == TTransactionState::Idle;
    if (ownTransaction_) {
        QSqlError error;
        if (engine_.beginTransaction(db_, &error)) return std::nullopt;
        // SQLite takes its write lock here: a database another connection holds is busy.
        const TServerStatus st = engine_.failure(error, datamsg::statementFailed());
        const TSqlErrorKind kind = engine_.classify(error);
        errors_.clear();
        if (kind == TSqlErrorKind::ConnectionLost || engine_.connectionBroken(db_))
            return failAll(updcode::ConnectionLost, datamsg::connectionLost(), st.nativeCode,
                           st.nativeText);
        if (kind == TSqlErrorKind::Busy) {
            // Said once, by the first change; none of the others was tried.
            for (const TProviderChange& c : changes_)
                errors_ << (&c == &changes_.first()
                                ? makeError(c, updcode::Busy, st.message, st.nativeCode,
                                            st.nativeText)
                                : makeError(c, updcode::NotApplied, datamsg::notApplied()));
            return static_cast<int>(errors_.size());
        }
        return failAll(updcode::Other, st.message, st.nativeCode, st.nativeText);
    }
    if (!pipelined_) {
        // Inside the caller's transaction: a savepoint lets a refused apply undo only itself.
        QSqlError error;
        if (!exec(QStringLiteral("SAVEPOINT rpt_apply"), &error))
            return failAll(engine_.failure(error, datamsg::statementFailed()));
    }
    return std::nullopt;
}

// Deletes first, so that a key deleted and entered again in the same log goes in.
void TProvider::Apply::runAll() {
    if (!stopped()) runChanges(deletes_);
    if (!failed_ && !stopped()) runChanges(modifies_);
    if (!failed_ && !stopped()) runInserts();
}

// Back to the start of the apply, then again with a savepoint around each group and each row of
// a failed group, so that every refused row gets its own error.
std::optional<int> TProvider::Apply::again() {
    if (ownTransaction_) {
        db_.rollback();
        QSqlError error;
        if (!engine_.beginTransaction(db_, &error)) {
            provider_.forgetConnection();
            return failAll(engine_.failure(error, datamsg::statementFailed()));
        }
    } else {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_apply"));
    }
    errors_ = refusedBefore_;
    refused_ = static_cast<int>(errors_.size());
    if (generated_) generated_->clear();
    careful_ = true;
    failed_ = false;
    runAll();
    return std::nullopt;
}

void TProvider::Apply::markNotApplied() {
    QSet<int> refusedTags;
    for (const TProviderError& e : std::as_const(errors_)) refusedTags.insert(e.tag);
    for (const TProviderChange& c : changes_)
        if (!refusedTags.contains(c.tag))
            errors_ << makeError(c, updcode::NotApplied, datamsg::notApplied());
}

void TProvider::Apply::undoInCallers() {
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT rpt_apply"));
    exec(QStringLiteral("RELEASE SAVEPOINT rpt_apply"));
}

// The end: nothing kept after a lock wait run out or too many refusals, else the savepoint
// released or the transaction committed.
int TProvider::Apply::finish() {
    if (busy_) {
        // Nothing of the apply is kept; the change that met the lock says why, the others were
        // not tried.
        if (ownTransaction_)
            db_.rollback();
        else if (!releasedInPipeline_)
            undoInCallers();
        if (generated_) generated_->clear();
        errors_ = refusedBefore_;
        for (const TProviderChange& c : changes_)
            if (c.tag == busyTag_) errors_ << engineError(engine_, c, *busy_);
        markNotApplied();
        return static_cast<int>(errors_.size());
    }
    if (tooMany()) {
        if (ownTransaction_)
            db_.rollback();
        else
            undoInCallers();
        if (generated_) generated_->clear();
        markNotApplied();
        return refused_;
    }
    if (!ownTransaction_) {
        if (releasedInPipeline_) return refused_;
        QSqlError error;
        if (!exec(QStringLiteral("RELEASE SAVEPOINT rpt_apply"), &error))
            return failAll(engine_.failure(error, datamsg::statementFailed()));
        return refused_;
    }
    const bool spoiled = engine_.transactionState(db_) == TTransactionState::Failed;
    if (spoiled || !db_.commit() || engine_.transactionState(db_) != TTransactionState::Idle) {
        // Nothing of the apply was kept: every change is refused.
        const QSqlError e = db_.lastError();
        if (engine_.transactionState(db_) != TTransactionState::Idle) db_.rollback();
        errors_.clear();
        return failAll(updcode::Other, datamsg::commitRolledBack(), e.nativeErrorCode(),
                       e.databaseText());
    }
    return refused_;
}

bool TProvider::Apply::exec(const QString& sql, QSqlError* error) {
    // Where a prepare costs no round trip, the savepoint statements are kept too (on SQLite
    // run by the engine itself: they bind nothing and give nothing back).
    QSqlError failure;
    if (engine_.preparesLocally()) {
        QSqlQuery* q = statement(sql, failure);
        bool ok = q != nullptr;
        if (sqlite3_stmt* stmt = q ? literows::statementOf(*q) : nullptr) {
            ok = literows::run(stmt, std::span<const QVariant* const>(), &failure);
        } else if (q) {
            ok = q->exec();
            if (!ok) failure = q->lastError();
            q->finish();
        }
        if (!ok && error) *error = failure;
        return ok;
    }
    QSqlQuery q(db_);
    const bool ok = q.exec(sql);
    if (!ok && error) *error = q.lastError();
    return ok;
}

// The prepared statement of that text (prepared once for the connection), or null with the
// error.
QSqlQuery* TProvider::Apply::statement(const QString& sql, QSqlError& error) {
    QHash<QString, QSqlQuery>& statements = provider_.statements_;
    auto it = statements.find(sql);
    if (it != statements.end()) {
        if (engine_.statementValid(it.value())) return &it.value();
        statements.erase(it);
    }
    QSqlQuery q(db_);
    if (!q.prepare(sql)) {
        error = q.lastError();
        sawFailure_ = true;
        return nullptr;
    }
    return &statements.insert(sql, q).value();
}

// Group and row savepoints: only in the careful pass, where a failure is expected.
void TProvider::Apply::savepoint(const char* name) {
    if (careful_ && engine_.failureSpoilsTransaction())
        exec(QStringLiteral("SAVEPOINT ") + QLatin1String(name));
}

void TProvider::Apply::release(const char* name) {
    if (careful_ && engine_.failureSpoilsTransaction())
        exec(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name));
}

void TProvider::Apply::rollbackTo(const char* name) {
    if (careful_ && engine_.failureSpoilsTransaction()) {
        exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QLatin1String(name));
        exec(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name));
    }
}

void TProvider::Apply::failedWith(const QSqlError& e, int tag) {
    sawFailure_ = true;
    if (!busy_ && engine_.classify(e) == TSqlErrorKind::Busy) {
        busy_ = e;
        busyTag_ = tag;
    }
}

// Where clause that finds a fetched row: the key and the other original values, null-safe.
// The key with "=" (a key is never null, and so the engine can use its index; PostgreSQL uses
// none for IS NOT DISTINCT FROM), then the other original values null-safely.
bool TProvider::Apply::isKey(const Column& c) const {
    for (const Column& k : keys_)
        if (k.value == c.value) return true;
    return false;
}

// Each other column compares with the engine's text of its original value when the change
// carries one (bound as text, the engine reads it as the column's type: a NUMERIC to its last
// digit, a time to the microsecond), else with the original value itself.
bool TProvider::Apply::compared(const TProviderChange& c, const Column& col) const {
    return !isKey(col) && (!col.byTextOnly || exactOf(c, col).isValid());
}

void TProvider::Apply::whereOf(QString& sql, const TProviderChange& c) const {
    QStringList terms;
    for (const Column& k : keys_) terms << k.quoted + QStringLiteral(" = ?");
    for (const Column& col : columns_)
        if (compared(c, col)) terms << engine_.nullSafeEquals(col.quoted);
    sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

void TProvider::Apply::bindWhere(QSqlQuery& q, int& pos, const TProviderChange& c) const {
    for (const Column& k : keys_) q.bindValue(pos++, c.original[k.value]);
    for (const Column& col : columns_)
        if (compared(c, col)) {
            const QVariant text = exactOf(c, col);
            q.bindValue(pos++, text.isValid() ? text : c.original[col.value]);
        }
}

// One update or delete: true when the statement ran (an error is recorded for a row that
// another user changed); false when the engine refused it (error in `failure`).
bool TProvider::Apply::runOne(const TProviderChange& c, QSqlError& failure,
                              std::optional<TProviderError>& refusal) {
    refusal.reset();
    QString sql;
    QList<const Column*> set;
    if (c.kind == ukDelete) {
        sql = QStringLiteral("DELETE FROM ") + table_;
    } else {
        for (const Column& col : std::as_const(columns_))
            if (!sameValue(c.current[col.value], c.original[col.value])) set << &col;
        if (set.isEmpty()) return true;
        QStringList assigns;
        for (const Column* col : std::as_const(set)) assigns << col->quoted + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET ") +
              assigns.join(QStringLiteral(", "));
    }
    whereOf(sql, c);
    QSqlQuery* q = statement(sql, failure);
    if (!q) return false;
    int pos = 0;
    for (const Column* col : std::as_const(set)) q->bindValue(pos++, c.current[col->value]);
    bindWhere(*q, pos, c);
    if (!q->exec()) {
        failure = q->lastError();
        failedWith(failure, c.tag);
        return false;
    }
    const int affected = q->numRowsAffected();
    q->finish();
    if (affected != 1)
        refusal = makeError(c, updcode::ChangedByOther, datamsg::changedByOtherUser());
    return true;
}

// Updates and deletes: a group at a time inside a savepoint where a failure spoils the
// transaction; only when a statement of the group fails, the group again row by row.
void TProvider::Apply::runChanges(const QList<const TProviderChange*>& list) {
    if (!careful_) {
        for (const TProviderChange* c : list) {
            if (stopped()) return;
            QSqlError failure;
            std::optional<TProviderError> refusal;
            if (!runOne(*c, failure, refusal)) {
                failed_ = true;
                return;
            }
            if (refusal) refuse(*refusal);
        }
        return;
    }
    for (int start = 0; start < list.size() && !stopped(); start += kGroupChanges) {
        const int end = std::min<int>(start + kGroupChanges, list.size());
        // SQLite: row by row from the start, a failure spoils nothing.
        if (!engine_.failureSpoilsTransaction() || !groupInSavepoint(list, start, end))
            changesOneByOne(list, start, end);
    }
}

// The changes [start, end) inside one savepoint: false, and nothing of them kept, when a
// statement failed.
bool TProvider::Apply::groupInSavepoint(const QList<const TProviderChange*>& list, int start,
                                        int end) {
    QList<TProviderError> found;
    savepoint("rpt_group");
    for (int i = start; i < end; ++i) {
        QSqlError failure;
        std::optional<TProviderError> refusal;
        if (!runOne(*list[i], failure, refusal)) {
            rollbackTo("rpt_group");
            return false;
        }
        if (refusal) found << *refusal;
    }
    release("rpt_group");
    errors_ << found;
    refused_ += static_cast<int>(found.size());
    return true;
}

void TProvider::Apply::changesOneByOne(const QList<const TProviderChange*>& list, int start,
                                       int end) {
    for (int i = start; i < end && !stopped(); ++i) {
        QSqlError failure;
        std::optional<TProviderError> refusal;
        savepoint("rpt_row");
        if (!runOne(*list[i], failure, refusal)) {
            rollbackTo("rpt_row");
            refuse(engineError(engine_, *list[i], failure));
        } else {
            release("rpt_row");
            if (refusal) refuse(*refusal);
        }
    }
}

// New rows: consecutive rows that set the same columns go in one multi-row INSERT (columns left
// null keep the table's defaults); a failed batch again row by row. A new row without its key
// (an identity or serial column) goes alone, and the row as the engine stored it comes back, so
// that the client can find it again.
bool TProvider::Apply::lacksKey(const TProviderChange& c) const {
    for (const Column& k : keys_)
        if (c.current[k.value].isNull()) return true;
    return false;
}

// What a returning insert reads back: the columns the row left to the engine (its key, the
// defaults). The values it sent stay as sent, as they do for a row sent with its key (a file's
// bytes and texts are not read back, only to be copied again).
QList<const Column*> TProvider::Apply::readBack(const TProviderChange& c) const {
    QList<const Column*> back;
    for (const Column& col : columns_)
        if (c.current[col.value].isNull()) back << &col;
    return back;
}

QList<const Column*> TProvider::Apply::setColumns(const TProviderChange& c) const {
    QList<const Column*> cols;
    for (const Column& col : columns_)
        if (!c.current[col.value].isNull()) cols << &col;
    return cols;
}

QString TProvider::Apply::insertSql(int count, const QList<const Column*>& cols,
                                    const QList<const Column*>& returning) const {
    // Kept by its shape (rows, the columns set, those read back) for the table's description:
    // the same few texts come again at every apply.
    QByteArray shape;
    shape.reserve(4 + 2 * columns_.size());
    shape.append(reinterpret_cast<const char*>(&count), sizeof count);
    qsizetype set = 0, back = 0;  // both lists are in the columns' order
    for (const Column& col : columns_) {
        char c = 0;
        if (set < cols.size() && cols[set] == &col) c |= 1, ++set;
        if (back < returning.size() && returning[back] == &col) c |= 2, ++back;
        shape.append(c);
    }
    QHash<QByteArray, QString>& kept = provider_.insertTexts_;
    const auto known = kept.constFind(shape);
    if (known != kept.constEnd()) return known.value();
    QString sql = buildInsertSql(count, cols, returning);
    if (kept.size() > 64) kept.clear();
    kept.insert(shape, sql);
    return sql;
}

QString TProvider::Apply::buildInsertSql(int count, const QList<const Column*>& cols,
                                         const QList<const Column*>& returning) const {
    QStringList names, marks;
    for (const Column* c : cols) {
        names << c->quoted;
        marks << QStringLiteral("?");
    }
    const QString tuple = u'(' + marks.join(u", ") + u')';
    QString sql = QStringLiteral("INSERT INTO ") + table_;
    if (cols.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        sql += QStringLiteral(" (") + names.join(u", ") + QStringLiteral(") VALUES ");
        QStringList tuples;
        for (int i = 0; i < count; ++i) tuples << tuple;
        sql += tuples.join(u", ");
    }
    if (!returning.isEmpty()) {
        QStringList back;
        for (const Column* c : returning) back << c->quoted;
        sql += QStringLiteral(" RETURNING ") + back.join(u", ");
    }
    return sql;
}

bool TProvider::Apply::insertRows(const QList<const TProviderChange*>& rows, int first, int count,
                                  const QList<const Column*>& cols, QSqlError& failure) {
    const bool returning = count == 1 && generated_ && lacksKey(*rows[first]);
    if (cols.isEmpty() && count != 1) return false;
    const QList<const Column*> back = returning ? readBack(*rows[first]) : QList<const Column*>();
    const QString sql = insertSql(count, cols, back);
    QSqlQuery* q = statement(sql, failure);
    if (!q) return false;
    // On SQLite the rows are bound and run by the engine itself, as the driver would (the
    // driver names every place it binds: a text per value), and a returned row read as the
    // driver gives it.
    if (sqlite3_stmt* stmt = literows::statementOf(*q)) {
        QVarLengthArray<const QVariant*, 1024> refs;
        refs.reserve(qsizetype(count) * cols.size());
        for (int i = first; i < first + count; ++i)
            for (const Column* c : cols) refs.append(&rows[i]->current[c->value]);
        const std::span<const QVariant* const> values(refs.data(), size_t(refs.size()));
        if (literows::canBind(values)) {
            QVector<QVariant> row;
            const bool ok = returning ? literows::runReturning(stmt, values, &row, &failure)
                                      : literows::run(stmt, values, &failure);
            if (!ok) {
                failedWith(failure, rows[first]->tag);
                return false;
            }
            if (returning) {
                QVector<QVariant> stored = rows[first]->current;
                for (int j = 0; j < back.size() && j < row.size(); ++j)
                    stored[back[j]->value] = row[j];
                generated_->insert(rows[first]->tag, stored);
            }
            return true;
        }
    }
    int pos = 0;
    for (int i = first; i < first + count; ++i)
        for (const Column* c : cols) q->bindValue(pos++, rows[i]->current[c->value]);
    if (!q->exec()) {
        failure = q->lastError();
        failedWith(failure, rows[first]->tag);
        return false;
    }
    if (!returning) q->finish();
    if (returning) {
        QVector<QVariant> stored = rows[first]->current;
        if (q->next())
            for (int j = 0; j < back.size(); ++j) stored[back[j]->value] = q->value(j);
        q->finish();
        generated_->insert(rows[first]->tag, stored);
    }
    return true;
}

// How many inserts from i on go in one statement: those setting the same columns, with their
// keys, up to what one statement may bind.
bool TProvider::Apply::setsColumns(const TProviderChange& c,
                                   const QList<const Column*>& cols) const {
    qsizetype at = 0;
    for (const Column& col : columns_) {
        const bool set = !c.current[col.value].isNull();
        const bool listed = at < cols.size() && cols[at] == &col;
        if (set != listed) return false;
        if (listed) ++at;
    }
    return at == cols.size();
}

int TProvider::Apply::groupFrom(int i, const QList<const Column*>& cols, int perStatement) const {
    int n = 1;
    if (cols.isEmpty() || lacksKey(*inserts_[i])) return n;
    while (i + n < inserts_.size() && n < perStatement && !lacksKey(*inserts_[i + n]) &&
           setsColumns(*inserts_[i + n], cols))
        ++n;
    return n;
}

void TProvider::Apply::runInserts() {
    const int perStatement = std::max(
        1, std::min(kBatchRows, engine_.maxBoundValues() / std::max<int>(1, columns_.size())));
    if (pipelined_ && !careful_) {
        runPipeline(perStatement);
        return;
    }
    int i = 0;
    while (i < inserts_.size() && !stopped()) {
        const QList<const Column*> cols = setColumns(*inserts_[i]);
        const int n = groupFrom(i, cols, perStatement);
        QSqlError failure;
        savepoint("rpt_group");
        if (insertRows(inserts_, i, n, cols, failure)) {
            release("rpt_group");
        } else if (!careful_) {
            failed_ = true;
            return;
        } else {
            rollbackTo("rpt_group");
            for (int r = i; r < i + n && !stopped(); ++r) {
                QSqlError rowFailure;
                savepoint("rpt_row");
                if (insertRows(inserts_, r, 1, cols, rowFailure)) {
                    release("rpt_row");
                } else {
                    rollbackTo("rpt_row");
                    refuse(engineError(engine_, *inserts_[r], rowFailure));
                }
            }
        }
        i += n;
    }
}

// The fast pass of new rows in one round trip (with the caller's savepoint around them).
void TProvider::Apply::runPipeline(int perStatement) {
    QList<pgpipeline::Statement> statements;
    if (!ownTransaction_) statements.append({QStringLiteral("SAVEPOINT rpt_apply"), {}, {}, false});
    for (int i = 0; i < inserts_.size();) {
        const QList<const Column*> cols = setColumns(*inserts_[i]);
        const int n = groupFrom(i, cols, perStatement);
        pgpipeline::Statement st;
        st.sql = insertSql(n, cols, {});
        // Prepared once for the connection, in the round trip of its first use.
        auto known = provider_.pipelineNames_.constFind(st.sql);
        if (known != provider_.pipelineNames_.constEnd()) {
            st.name = known.value();
        } else {
            st.name = pgpipeline::newStatementName();
            st.prepare = true;
            provider_.pipelineNames_.insert(st.sql, st.name);
        }
        for (int r = i; r < i + n; ++r)
            for (const Column* c : cols) st.values << inserts_[r]->current[c->value];
        statements << st;
        i += n;
    }
    if (!ownTransaction_)
        statements.append({QStringLiteral("RELEASE SAVEPOINT rpt_apply"), {}, {}, false});
    QSqlError failure;
    if (pgpipeline::run(db_, statements, &failure) >= 0) {
        failed_ = true;
        failedWith(failure, inserts_.first()->tag);
    } else {
        releasedInPipeline_ = !ownTransaction_;
    }
}
