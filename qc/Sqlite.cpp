/*
 * Wraps SQLite handles in RAII types and turns each result code other than success into a
 * SqliteError that carries the library's message. SqliteDatabase opens the file (through a
 * read-only URI for kImmutable), runs SQL that has no parameters with Execute, and hands out
 * SqliteStatement objects tied to its connection. Each statement binds parameters, steps, and
 * reads columns through the C API. SqliteTransaction issues BEGIN when constructed and ROLLBACK
 * when destroyed unless Commit went through first. The busy handler set by SetBusyTimeout keeps a
 * pointer to a member of the database object, so a move installs it again.
 */
#include "qc/Sqlite.h"

#include <cstdio>

#include <sqlite3.h>

#include <cmath>
#include <utility>

namespace xrayutils {

namespace {

std::string MessageOf(sqlite3* connection, int result, const char* what) {
    // A failed open can leave no connection at all, and then the text comes from the result code
    // alone.
    const char* text = connection != nullptr ? sqlite3_errmsg(connection) : sqlite3_errstr(result);
    return std::string(what) + ": " + (text != nullptr ? text : sqlite3_errstr(result));
}

int OpenFlags(SqliteDatabase::Mode mode) {
    switch (mode) {
        case SqliteDatabase::Mode::kReadWrite:
            return SQLITE_OPEN_READWRITE;
        case SqliteDatabase::Mode::kReadWriteCreate:
            return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        case SqliteDatabase::Mode::kReadOnly:
            return SQLITE_OPEN_READONLY;
        case SqliteDatabase::Mode::kImmutable:
            break;
    }
    // kImmutable falls through to here. The URI flag lets SQLite take the "file:" name that
    // ImmutableUri builds, together with its query parameter.
    return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
}

// "file:PATH?immutable=1", with the characters a URI gives a meaning escaped.
std::string ImmutableUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        // These three characters end a URI's path or start an escape, so a path like a?b.sqlite
        // becomes file:a%3Fb.sqlite?immutable=1.
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

// ---- SqliteStatement

SqliteStatement::SqliteStatement(sqlite3* connection, const std::string& sql)
    : fConnection(connection) {
    const int result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()),
                                          &fStatement, nullptr);
    if (result != SQLITE_OK) {
        // The handle is finalized and nulled before the throw, so a failed prepare holds no
        // statement.
        sqlite3_finalize(fStatement);
        fStatement = nullptr;
        throw SqliteError(MessageOf(connection, result, "cannot prepare a statement"));
    }
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : fConnection(other.fConnection), fStatement(std::exchange(other.fStatement, nullptr)) {}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(fStatement);
}

void SqliteStatement::Check(int result, const char* what) const {
    if (result != SQLITE_OK)
        throw SqliteError(MessageOf(fConnection, result, what));
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(fStatement, index, value), "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, double value) {
    if (!std::isfinite(value))
        return BindNull(index);
    Check(sqlite3_bind_double(fStatement, index, value), "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed before the
    // statement steps. The const char* overload relies on this, because it passes a temporary.
    Check(sqlite3_bind_text(fStatement, index, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT),
          "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const char* value) {
    return Bind(index, std::string(value));
}

SqliteStatement& SqliteStatement::Bind(int index, std::optional<double> value) {
    return value ? Bind(index, *value) : BindNull(index);
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::vector<unsigned char>& bytes) {
    // A zero-length blob is bound as an empty blob, not as NULL.
    static const unsigned char kNothing = 0;
    // An empty vector may return a null data(), and a null pointer would bind NULL. The static
    // byte gives a valid pointer with a length of 0.
    Check(sqlite3_bind_blob(fStatement, index, bytes.empty() ? &kNothing : bytes.data(),
                            static_cast<int>(bytes.size()), SQLITE_TRANSIENT),
          "cannot bind a value");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(fStatement, index), "cannot bind a value");
    return *this;
}

bool SqliteStatement::Step() {
    const int result = sqlite3_step(fStatement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Any other code, such as SQLITE_BUSY after the busy handler gives up or a constraint failure,
    // throws with the connection's message.
    throw SqliteError(MessageOf(fConnection, result, "a statement failed"));
}

void SqliteStatement::Run() {
    // Any rows the statement returns are stepped past and dropped.
    while (Step()) {
    }
}

void SqliteStatement::Reset() {
    sqlite3_reset(fStatement);  // repeats the last step's error, which Step already threw
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(fStatement, column) == SQLITE_NULL;
}

int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(fStatement, column);
}

double SqliteStatement::Real(int column) const {
    return sqlite3_column_double(fStatement, column);
}

std::optional<double> SqliteStatement::OptionalReal(int column) const {
    if (IsNull(column))
        return std::nullopt;
    return Real(column);
}

std::string SqliteStatement::Text(int column) const {
    // The text is fetched before its length, so the length counted is that of the converted text.
    // NULL reads as an empty string.
    const unsigned char* text = sqlite3_column_text(fStatement, column);
    const int bytes = sqlite3_column_bytes(fStatement, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), bytes)
                           : std::string();
}

std::vector<unsigned char> SqliteStatement::Blob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(fStatement, column));
    const int bytes = sqlite3_column_bytes(fStatement, column);
    // NULL and a zero-length blob both read as an empty vector.
    return data != nullptr ? std::vector<unsigned char>(data, data + bytes)
                           : std::vector<unsigned char>();
}

// ---- SqliteDatabase

SqliteDatabase::SqliteDatabase(const std::string& path, Mode mode) {
    const std::string name = mode == Mode::kImmutable ? ImmutableUri(path) : path;
    const int result = sqlite3_open_v2(name.c_str(), &fConnection, OpenFlags(mode), nullptr);
    if (result != SQLITE_OK) {
        // The message is read before sqlite3_close, because it lives in the handle. A failed open
        // can still return a handle, and that handle must be closed.
        const std::string message = MessageOf(fConnection, result, ("cannot open " + path).c_str());
        sqlite3_close(fConnection);
        fConnection = nullptr;
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(fConnection, 1);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : fConnection(std::exchange(other.fConnection, nullptr)) {
    // Without this the connection would keep a pointer into the moved-from object.
    if (fConnection != nullptr && other.fBusyMilliseconds > 0)
        SetBusyTimeout(other.fBusyMilliseconds);  // the handler reads this object's member
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(fConnection);
}

void SqliteDatabase::Execute(const std::string& sql) {
    char* error = nullptr;
    // sqlite3_exec runs every statement in the text, which the multi-statement schema strings
    // need. Its message is allocated by SQLite and is freed once copied.
    const int result = sqlite3_exec(fConnection, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        const std::string message = std::string("a statement failed: ") +
                                    (error != nullptr ? error : sqlite3_errstr(result));
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

SqliteStatement SqliteDatabase::Prepare(const std::string& sql) {
    return SqliteStatement(fConnection, sql);
}

int64_t SqliteDatabase::QueryInt(const std::string& sql) {
    SqliteStatement statement = Prepare(sql);
    // With no row, QueryInt returns 0 and QueryText an empty string, which a caller cannot tell
    // apart from a real 0 or empty text.
    return statement.Step() ? statement.Int(0) : 0;
}

std::string SqliteDatabase::QueryText(const std::string& sql) {
    SqliteStatement statement = Prepare(sql);
    return statement.Step() ? statement.Text(0) : std::string();
}

// SQLite's own busy timeout waits longer and longer between tries (up to 100 ms), so a
// reader waiting on a writer that commits entry after entry may miss every gap between its
// transactions until the writer is done. Trying again every millisecond finds them.
void SqliteDatabase::SetBusyTimeout(int milliseconds) {
    fBusyMilliseconds = milliseconds;
    sqlite3_busy_handler(
        fConnection,
        [](void* limit, int tries) {
            // tries counts the calls made during one wait, each about 1 ms apart. So 20000 allows
            // roughly 20 seconds before the statement fails with SQLITE_BUSY.
            if (tries >= *static_cast<int*>(limit))
                return 0;
            sqlite3_sleep(1);
            return 1;
        },
        &fBusyMilliseconds);
}

int64_t SqliteDatabase::LastInsertId() const {
    return sqlite3_last_insert_rowid(fConnection);
}

bool SqliteDatabase::ReadOnly() const {
    // sqlite3_db_readonly returns 1 for read-only, 0 for writable and -1 when there is no database
    // named main, so only 1 counts as read-only.
    return sqlite3_db_readonly(fConnection, "main") == 1;
}

int64_t SqliteDatabase::Changes() const {
    // After an INSERT OR IGNORE that skipped its row this is 0, which AddDetector uses to tell
    // whether it made the detector.
    return sqlite3_changes(fConnection);
}

// ---- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteDatabase& database, Kind kind) : fDatabase(database) {
    database.Execute(kind == Kind::kImmediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

SqliteTransaction::~SqliteTransaction() {
    if (fOpen)
        sqlite3_exec(fDatabase.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    fDatabase.Execute("COMMIT");
    // Cleared only after COMMIT returns. If COMMIT throws, fOpen stays true and the destructor
    // rolls back.
    fOpen = false;
}

}  // namespace xrayutils
