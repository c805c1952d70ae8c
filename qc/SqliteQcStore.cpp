/*
 * Keeps the QC history in one SQLite file at schema version 2 and also reads files at version 1.
 * Opening first reads the file's header without SQLite. Then it either creates the schema under
 * the write lock or validates the existing file; a file opened for writing is also upgraded and
 * switched to a rollback journal. fVersion, set while opening, decides which columns and tables
 * the queries may use, so a version-1 file opened only for reading gets defaults for what it
 * lacks. Write methods run in BEGIN IMMEDIATE transactions and multi-query reads in deferred ones,
 * and DetectorId reports unknown detectors.
 */
#include "qc/SqliteQcStore.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "port/Platform.h"
#include "record/IsoTime.h"

namespace xrayutils {

using namespace xray;

namespace {

// Passed to SetBusyTimeout, whose handler allows about one try per millisecond: roughly 20 seconds
// of waiting for another process's lock.
constexpr int kBusyTimeoutMilliseconds = 20000;

// Version 2. detectors.reference_entry is the entry the detector's contamination is
// measured against, NULL until an entry whose evaluations all passed is recorded. Channels
// are little-endian 4-byte reals; the acquisition values are those the solid angle read;
// record is the niox JSON record as evaluation_version of the evaluations made it, and
// original_record the record the entry was first recorded with, when that differs. A limit
// set by hand may leave low or high open and has no mean or s; one from a baseline lists the
// baseline's entries (a JSON array of ids) and the acquisition times of its first and last.
constexpr const char* kDetectorsAndEntries = R"sql(
CREATE TABLE detectors (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    reference_entry INTEGER REFERENCES entries (id)
);
CREATE TABLE entries (
    id INTEGER PRIMARY KEY,
    detector_id INTEGER NOT NULL REFERENCES detectors (id),
    acquired TEXT NOT NULL,
    file TEXT NOT NULL,
    note TEXT NOT NULL,
    thickness_nm REAL,
    channel_count INTEGER NOT NULL,
    offset_kev REAL NOT NULL,
    step_kev REAL NOT NULL,
    channels BLOB NOT NULL CHECK (length(channels) = 4 * channel_count),
    beam_kv REAL,
    live_time_s REAL,
    probe_current_na REAL,
    x_tilt_deg REAL,
    y_tilt_deg REAL,
    record TEXT NOT NULL,
    program_version TEXT NOT NULL,
    recorded TEXT NOT NULL,
    culled INTEGER NOT NULL DEFAULT 0 CHECK (culled IN (0, 1)),
    original_record TEXT,
    evaluation_version INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX entries_by_acquisition ON entries (detector_id, acquired);
)sql";

constexpr const char* kLimitsAndEvents = R"sql(
CREATE TABLE limits (
    detector_id INTEGER NOT NULL REFERENCES detectors (id),
    quantity TEXT NOT NULL,
    low REAL,
    high REAL,
    mean REAL,
    s REAL,
    source TEXT NOT NULL CHECK (source IN ('baseline', 'set')),
    value_count INTEGER NOT NULL,
    basis TEXT NOT NULL,
    set_at TEXT NOT NULL,
    baseline_entries TEXT,
    baseline_from TEXT,
    baseline_to TEXT,
    PRIMARY KEY (detector_id, quantity)
);
CREATE TABLE events (
    id INTEGER PRIMARY KEY,
    detector_id INTEGER NOT NULL REFERENCES detectors (id),
    at TEXT NOT NULL,
    note TEXT NOT NULL,
    recorded TEXT NOT NULL
);
CREATE INDEX events_by_time ON events (detector_id, at);
)sql";

// From version 1: entries gain their original record and evaluation version; limits may be
// one-sided and remember their baseline; events are new; and the reference, which was the
// earliest entry while none was chosen, is fixed to the earliest entry whose evaluations all
// passed, so that adding an older spectrum no longer moves it.
constexpr const char* kUpgradeFrom1 = R"sql(
ALTER TABLE entries ADD COLUMN original_record TEXT;
ALTER TABLE entries ADD COLUMN evaluation_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE limits RENAME TO limits_1;
)sql";

// Runs after kLimitsAndEvents has made the new limits table. Mean and s survive only for baseline
// limits. A detector with no reference gets its earliest entry (by acquisition time, then id)
// whose record has an empty errors object, and stays NULL when no entry qualifies.
constexpr const char* kUpgradeFrom1After = R"sql(
INSERT INTO limits (detector_id, quantity, low, high, mean, s, source, value_count, basis,
                    set_at)
    SELECT detector_id, quantity, low, high,
           CASE source WHEN 'baseline' THEN mean END, CASE source WHEN 'baseline' THEN s END,
           source, value_count, basis, set_at FROM limits_1;
DROP TABLE limits_1;
UPDATE detectors SET reference_entry =
    (SELECT e.id FROM entries e
     WHERE e.detector_id = detectors.id AND json_extract(e.record, '$.errors') = '{}'
     ORDER BY e.acquired, e.id LIMIT 1)
    WHERE reference_entry IS NULL;
)sql";

constexpr char kSqliteMagic[] = "SQLite format 3";  // and its terminating zero: 16 bytes
// SQLite's file header has this fixed size; InspectFile reads all of it.
constexpr size_t kHeaderBytes = 100;

// What the file's header says, before SQLite opens it.
struct FileHeader {
    bool exists = false;   // false: no file, or an empty one (a new history)
    bool logMode = false;  // kept in write-ahead-log mode, as version 1 kept its files
};

std::string Unchanged(const std::string& path, const std::string& what) {
    return path + " " + what + "; it is left unchanged";
}

uint32_t BigEndianAt(const std::array<unsigned char, kHeaderBytes>& header, size_t at) {
    return (uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) |
           (uint32_t{header[at + 2]} << 8) | uint32_t{header[at + 3]};
}

// What the file at `path` is, from its size and its SQLite header alone, before SQLite opens
// it (which may roll back a journal or write a log beside it). Throws QcError for a file
// that cannot be a QC history of this version.
FileHeader InspectFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing path, and one whose status cannot be read, count as a new history.
    if (!fs::exists(status))
        return FileHeader{};
    if (!fs::is_regular_file(status))
        throw QcError(Unchanged(path, "is not a file, so not a QC database"));
    const uintmax_t size = fs::file_size(path, error);
    // An empty file has no header yet, so it is taken as a new history. If its size cannot be
    // read, the header read below decides.
    if (!error && size == 0)
        return FileHeader{};
    std::array<unsigned char, kHeaderBytes> header{};
    std::ifstream file(path, std::ios::binary);
    // A file shorter than the header fails the read and is reported as not an SQLite database.
    if (!file.read(reinterpret_cast<char*>(header.data()), kHeaderBytes) ||
        std::memcmp(header.data(), kSqliteMagic, sizeof kSqliteMagic) != 0)
        throw QcError(Unchanged(path, "is not a QC database: it is not an SQLite database"));
    if (BigEndianAt(header, 68) != SqliteQcStore::kApplicationId)
        throw QcError(Unchanged(path,
                                "is an SQLite database of another program, not a QC "
                                "database of xrayutils"));
    const uint32_t version = BigEndianAt(header, 60);
    if (version > SqliteQcStore::kSchemaVersion)
        throw QcError(Unchanged(path, "is a QC database of a newer xrayutils (schema version " +
                                          std::to_string(version) + "; this one reads up to " +
                                          std::to_string(SqliteQcStore::kSchemaVersion) + ")"));
    // Bytes 18 and 19 are the file format's write and read versions, and both are 2 in
    // write-ahead-log mode.
    return FileHeader{true, header[18] == 2 && header[19] == 2};
}

std::string UtcNow() {
    const std::tm t = port::UniversalTime(std::time(nullptr));
    CalendarTime c;
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon;
    c.day = t.tm_mday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec;
    return IsoTimeText(c) + "Z";
}

std::vector<unsigned char> EncodeChannels(const std::vector<double>& counts) {
    std::vector<unsigned char> bytes;
    bytes.reserve(4 * counts.size());
    for (const double count : counts) {
        const float value = static_cast<float>(count);  // already a 4-byte real: exact
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // The low byte goes first on any host, matching the little-endian layout given with the
        // schema. Add's duplicate test compares these exact bytes.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<unsigned char>(bits >> shift));
    }
    return bytes;
}

std::vector<double> DecodeChannels(const std::vector<unsigned char>& bytes) {
    std::vector<double> counts;
    counts.reserve(bytes.size() / 4);
    // Trailing bytes short of 4 are ignored; the table's CHECK already keeps the length a multiple
    // of 4.
    for (size_t k = 0; k + 4 <= bytes.size(); k += 4) {
        uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= uint32_t{bytes[k + b]} << (8 * b);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        counts.push_back(value);
    }
    return counts;
}

double RealOrNan(const SqliteStatement& row, int column) {
    // NULL comes back as NaN, the value Bind turned into NULL, so a missing acquisition value
    // reads back as missing.
    return row.OptionalReal(column).value_or(std::numeric_limits<double>::quiet_NaN());
}

// The spectrum of an entry row: the channels, offset and step from column `channels` on, the
// voltage, live time, probe current and tilts from column `acquisition` on.
QcSpectrum SpectrumOfRow(const SqliteStatement& row, int channels, int acquisition) {
    QcSpectrum s;
    s.counts = DecodeChannels(row.Blob(channels));
    // Offset and step were widened to double by Add and are narrowed back to float here.
    s.offset = static_cast<float>(row.Real(channels + 1));
    s.step = static_cast<float>(row.Real(channels + 2));
    s.acquisition.voltage = RealOrNan(row, acquisition);
    s.acquisition.liveTime = RealOrNan(row, acquisition + 1);
    s.acquisition.probeCurrent = RealOrNan(row, acquisition + 2);
    s.acquisition.xTilt = RealOrNan(row, acquisition + 3);
    s.acquisition.yTilt = RealOrNan(row, acquisition + 4);
    return s;
}

}  // namespace

std::string DefaultQcDatabasePath(const char* xdgDataHome, const char* home) {
    const std::string relative = "xrayutils/qc.sqlite";
    // XDG_DATA_HOME counts only when it is an absolute path. Example: with it unset and
    // HOME=/home/u, the result is /home/u/.local/share/xrayutils/qc.sqlite.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/" + relative;
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/share/" + relative;
    throw QcError(
        "no place for the QC database: neither XDG_DATA_HOME nor HOME is set; "
        "give one with --db PATH");
}

// ---- Opening

SqliteQcStore::SqliteQcStore(const std::string& path, Access access) : fPath(path) {
    try {
        const FileHeader header = InspectFile(path);
        if (header.exists)
            OpenExisting(access, header.logMode);
        else
            OpenNew(access);
    } catch (const SqliteError& e) {
        // Any SqliteError while opening becomes a QcError naming the path. A QcError thrown inside
        // passes through unchanged.
        throw QcError("cannot use the QC database " + path + ": " + e.what());
    }
}

// A file this process cannot write is read without leaving anything beside it: a file in
// write-ahead-log mode would need its shared-memory file made, so it is read as immutable.
void SqliteQcStore::OpenExisting(Access access, bool logMode) {
    // kReadWrite opens a file this process cannot write as read-only instead of failing, and
    // ReadOnly then reports it.
    fDatabase.emplace(fPath, SqliteDatabase::Mode::kReadWrite);
    if (fDatabase->ReadOnly()) {
        if (access == Access::kWrite)
            throw QcError(fPath + " is read-only: this user may read the QC history but not " +
                          "change it");
        if (logMode)
            fDatabase.emplace(fPath, SqliteDatabase::Mode::kImmutable);
    }
    fDatabase->SetBusyTimeout(kBusyTimeoutMilliseconds);
    try {
        Validate();
    } catch (const SqliteError& e) {
        throw QcError(Unchanged(fPath, std::string("is a damaged QC database (") + e.what() + ")"));
    }
    fDatabase->Execute("PRAGMA foreign_keys = ON");
    if (access == Access::kWrite) {
        // A read-only opening leaves a version-1 file as it is, and fVersion then steers the
        // queries.
        if (fVersion < kSchemaVersion)
            Upgrade();
        UseRollbackJournal();
    }
}

// A new history is created in one transaction while holding the write lock; a process
// that finds another's history there by then checks it like any existing one.
void SqliteQcStore::OpenNew(Access access) {
    fVersion = kSchemaVersion;
    if (access == Access::kRead) {  // nothing to read: an empty history, and no file made
        // An in-memory database with the current schema gives empty results, and DetectorId
        // reports every detector as unknown in a history that has none yet.
        fDatabase.emplace(":memory:", SqliteDatabase::Mode::kReadWriteCreate);
        CreateSchema();
        return;
    }
    fDatabase.emplace(fPath, SqliteDatabase::Mode::kReadWriteCreate);
    fDatabase->SetBusyTimeout(kBusyTimeoutMilliseconds);
    bool created = false;
    {
        // The write lock puts two processes creating the same file in line: the second waits, then
        // finds tables or an application id and skips creation.
        SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
        if (fDatabase->QueryInt("SELECT count(*) FROM sqlite_master") == 0 &&
            fDatabase->QueryInt("PRAGMA application_id") == 0) {
            fDatabase->Execute(kDetectorsAndEntries);
            fDatabase->Execute(kLimitsAndEvents);
            fDatabase->Execute("PRAGMA application_id = " + std::to_string(kApplicationId));
            fDatabase->Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
            created = true;
        }
        write.Commit();
    }
    if (!created)
        Validate();
    fDatabase->Execute("PRAGMA foreign_keys = ON");
    // Validate may have found a version-1 file that another process made in the meantime.
    if (fVersion < kSchemaVersion)
        Upgrade();
}

void SqliteQcStore::Validate() {
    SqliteTransaction read(*fDatabase, SqliteTransaction::Kind::kDeferred);
    if (fDatabase->QueryInt("PRAGMA application_id") != kApplicationId)
        throw QcError(Unchanged(fPath,
                                "is an SQLite database of another program, not a QC "
                                "database of xrayutils"));
    fVersion = fDatabase->QueryInt("PRAGMA user_version");
    if (fVersion > kSchemaVersion)
        throw QcError(Unchanged(fPath, "is a QC database of a newer xrayutils (schema version " +
                                           std::to_string(fVersion) + "; this one reads up to " +
                                           std::to_string(kSchemaVersion) + ")"));
    // The right application id with a user_version of 0 means no schema that this code knows.
    if (fVersion < 1)
        throw QcError(Unchanged(fPath, "is a damaged QC database (no schema version)"));
    // QueryText keeps only the first row: "ok" alone for a sound file, otherwise the first problem
    // found.
    const std::string check = fDatabase->QueryText("PRAGMA quick_check");
    if (check != "ok")
        throw QcError(Unchanged(fPath, "is a damaged QC database (" + check + ")"));
    read.Commit();
}

void SqliteQcStore::CreateSchema() {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    fDatabase->Execute(kDetectorsAndEntries);
    fDatabase->Execute(kLimitsAndEvents);
    write.Commit();
}

// In one transaction, so that a process killed on the way leaves version 1 as it was.
void SqliteQcStore::Upgrade() {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    // Checked again under the write lock. If another process upgraded the file after Validate read
    // its version, nothing is run.
    if (fDatabase->QueryInt("PRAGMA user_version") == 1) {
        // The order matters. The old limits table is renamed first, so kLimitsAndEvents can create
        // the new one under that name, and the copy reads the renamed table before dropping it.
        fDatabase->Execute(kUpgradeFrom1);
        fDatabase->Execute(kLimitsAndEvents);
        fDatabase->Execute(kUpgradeFrom1After);
        fDatabase->Execute("PRAGMA user_version = 2");
    }
    write.Commit();
    // fVersion is raised also when another process did the upgrade.
    fVersion = kSchemaVersion;
}

// Readers of a history in rollback-journal mode take locks only and make no files, so a
// history kept on a share others read stays theirs to read. Another process reading at this
// moment keeps a history of version 1 from leaving its write-ahead log; the next writer tries
// again.
void SqliteQcStore::UseRollbackJournal() {
    fDatabase->QueryText("PRAGMA journal_mode = DELETE");
}

// ---- Detectors

int64_t SqliteQcStore::DetectorId(const std::string& detector) {
    SqliteStatement find = fDatabase->Prepare("SELECT id FROM detectors WHERE name = ?");
    find.Bind(1, detector);
    if (find.Step())
        return find.Int(0);
    // For an unknown name the message lists every known detector in name order.
    std::string known;
    SqliteStatement names = fDatabase->Prepare("SELECT name FROM detectors ORDER BY name");
    while (names.Step())
        known += (known.empty() ? "" : ", ") + names.Text(0);
    throw QcError("no detector called \"" + detector + "\" in " + fPath +
                  (known.empty() ? " (it has none yet)" : " (it has " + known + ")"));
}

int64_t SqliteQcStore::AddDetector(const std::string& detector, bool& made) {
    // OR IGNORE leaves an existing detector alone, so Changes tells whether this call made it. The
    // id is then looked up by name in either case.
    SqliteStatement add = fDatabase->Prepare("INSERT OR IGNORE INTO detectors (name) VALUES (?)");
    add.Bind(1, detector).Run();
    made = fDatabase->Changes() == 1;
    return DetectorId(detector);
}

// Version 1 took the earliest entry for the reference while none was chosen; a history of
// version 1 that this process cannot upgrade is read so.
std::string SqliteQcStore::ReferenceOf(const std::string& detectorId) const {
    // The detector id is pasted in as an SQL expression, a column or a parameter such as d.id or
    // ?1, and never as a value.
    if (fVersion >= 2)
        return "(SELECT reference_entry FROM detectors WHERE id = " + detectorId + ")";
    // For version 1, a reference chosen explicitly wins; otherwise it is the earliest entry by
    // acquisition time, then id.
    return "coalesce((SELECT reference_entry FROM detectors WHERE id = " + detectorId +
           "), (SELECT r.id FROM entries r WHERE r.detector_id = " + detectorId +
           " ORDER BY r.acquired, r.id LIMIT 1))";
}

std::vector<QcDetector> SqliteQcStore::Detectors() {
    // The LEFT JOIN keeps detectors without entries: their count is 0, their first and last times
    // read as empty text, and a detector with no reference reads 0.
    SqliteStatement s = fDatabase->Prepare(
        "SELECT d.name, count(e.id), min(e.acquired), max(e.acquired), coalesce(" +
        ReferenceOf("d.id") +
        ", 0) FROM detectors d LEFT JOIN entries e ON e.detector_id = d.id "
        "GROUP BY d.id ORDER BY d.name");
    std::vector<QcDetector> detectors;
    while (s.Step())
        detectors.push_back(QcDetector{s.Text(0), s.Int(1), s.Text(2), s.Text(3), s.Int(4)});
    return detectors;
}

// ---- Entries

QcAddOutcome SqliteQcStore::Add(const QcEntry& entry) {
    if (entry.detector.empty())
        throw QcError("a detector needs a name");
    // Encoded before the transaction begins. The same bytes serve the duplicate test and the
    // insert, so the comparison is byte for byte.
    const std::vector<unsigned char> channels = EncodeChannels(entry.spectrum.counts);
    const SolidAngleInput& a = entry.spectrum.acquisition;

    // The write lock is taken before the duplicate test, so two processes adding the same spectrum
    // cannot both find it missing.
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    QcAddOutcome outcome;
    const int64_t detector = AddDetector(entry.detector, outcome.newDetector);
    SqliteStatement same = fDatabase->Prepare(
        "SELECT id FROM entries WHERE detector_id = ? AND acquired = ? AND channels = ?");
    same.Bind(1, detector).Bind(2, entry.acquired).BindBlob(3, channels);
    if (same.Step())
        return QcAddOutcome{same.Int(0), false};  // the transaction rolls back: nothing changed

    SqliteStatement add = fDatabase->Prepare(R"sql(
        INSERT INTO entries (detector_id, acquired, file, note, thickness_nm, channel_count,
                             offset_kev, step_kev, channels, beam_kv, live_time_s,
                             probe_current_na, x_tilt_deg, y_tilt_deg, record, program_version,
                             recorded, evaluation_version)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql");
    add.Bind(1, detector).Bind(2, entry.acquired).Bind(3, entry.file).Bind(4, entry.note);
    add.Bind(5, entry.thickness).Bind(6, static_cast<int64_t>(entry.spectrum.counts.size()));
    add.Bind(7, static_cast<double>(entry.spectrum.offset))
        .Bind(8, static_cast<double>(entry.spectrum.step));
    add.BindBlob(9, channels).Bind(10, a.voltage).Bind(11, a.liveTime).Bind(12, a.probeCurrent);
    add.Bind(13, a.xTilt).Bind(14, a.yTilt).Bind(15, entry.record.dump());
    add.Bind(16, entry.programVersion).Bind(17, UtcNow());
    add.Bind(18, int64_t{entry.evaluationVersion}).Run();
    outcome.id = fDatabase->LastInsertId();
    outcome.added = true;
    // Only an entry whose evaluations passed can become the reference, and only for a detector
    // that has none. Changes is 1 when this UPDATE set it.
    if (entry.Passed()) {
        SqliteStatement reference = fDatabase->Prepare(
            "UPDATE detectors SET reference_entry = ? WHERE id = ? AND reference_entry IS NULL");
        reference.Bind(1, outcome.id).Bind(2, detector).Run();
        outcome.becameReference = fDatabase->Changes() == 1;
    }
    write.Commit();
    return outcome;
}

void SqliteQcStore::UpdateRecords(const std::vector<QcEntry>& entries) {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    SqliteStatement update = fDatabase->Prepare(R"sql(
        UPDATE entries SET original_record = coalesce(original_record, record), record = ?,
                           evaluation_version = ?
        WHERE id = ?)sql");
    for (const QcEntry& entry : entries) {
        update.Bind(1, entry.record.dump()).Bind(2, int64_t{entry.evaluationVersion});
        // An id that matches no entry changes nothing and raises no error.
        update.Bind(3, entry.id).Run();
        // Reset lets the one prepared statement run again; the next Bind calls replace the old
        // values.
        update.Reset();
    }
    write.Commit();
}

int64_t SqliteQcStore::EntriesEvaluatedBefore(int version) {
    SqliteStatement s =
        fDatabase->Prepare(std::string("SELECT count(*) FROM entries") +
                           (fVersion >= 2 ? " WHERE evaluation_version < ?" : " WHERE 1 < ?"));
    s.Bind(1, int64_t{version});
    // count(*) yields exactly one row, so the result of Step is not needed.
    s.Step();
    return s.Int(0);
}

std::vector<QcEntry> SqliteQcStore::Entries(const std::string& detector) {
    // DetectorId and the select run in one deferred transaction, so the list matches a single
    // state of the file.
    SqliteTransaction read(*fDatabase, SqliteTransaction::Kind::kDeferred);
    const int64_t detectorId = DetectorId(detector);
    // ?1 appears twice and is bound once. "id IS" never yields NULL, so with no reference every
    // entry reads 0.
    SqliteStatement s = fDatabase->Prepare(
        "SELECT id, acquired, file, note, culled, thickness_nm, recorded, program_version, "
        "record, id IS " +
        ReferenceOf("?1") + ", " + (fVersion >= 2 ? "evaluation_version" : "1") +
        ", channels, offset_kev, step_kev, beam_kv, live_time_s, probe_current_na, x_tilt_deg, "
        "y_tilt_deg FROM entries WHERE detector_id = ?1 ORDER BY acquired, id");
    s.Bind(1, detectorId);
    std::vector<QcEntry> entries;
    while (s.Step())
        entries.push_back(EntryOfRow(s, detector));
    read.Commit();
    return entries;
}

QcEntry SqliteQcStore::EntryOfRow(const SqliteStatement& s, const std::string& detector) const {
    QcEntry entry;
    entry.id = s.Int(0);
    entry.detector = detector;
    entry.acquired = s.Text(1);
    entry.file = s.Text(2);
    entry.note = s.Text(3);
    entry.culled = s.Int(4) != 0;
    entry.thickness = s.OptionalReal(5);
    entry.recorded = s.Text(6);
    entry.programVersion = s.Text(7);
    // With exceptions off, parse returns a discarded value for text that is not JSON, and that
    // becomes a QcError naming the entry.
    entry.record = Json::parse(s.Text(8), nullptr, false);
    if (entry.record.is_discarded())
        throw QcError(fPath + " is a damaged QC database: the record of entry " +
                      std::to_string(entry.id) + " is not JSON");
    entry.reference = s.Int(9) != 0;
    entry.evaluationVersion = static_cast<int>(s.Int(10));
    // Columns 11 to 13 hold the channels, offset and step, and columns 14 to 18 the acquisition
    // values, in the order of the SELECT.
    entry.spectrum = SpectrumOfRow(s, 11, 14);
    // A missing thickness reaches the spectrum as 0.
    entry.spectrum.acquisition.filmThickness = entry.thickness.value_or(0.0);
    return entry;
}

void SqliteQcStore::SetReference(const std::string& detector, int64_t entry) {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    const int64_t detectorId = DetectorId(detector);
    SqliteStatement owner = fDatabase->Prepare("SELECT detector_id FROM entries WHERE id = ?");
    owner.Bind(1, entry);
    if (!owner.Step())
        throw QcError("no entry " + std::to_string(entry) + " in " + fPath);
    if (owner.Int(0) != detectorId)
        throw QcError("entry " + std::to_string(entry) + " is not an entry of detector \"" +
                      detector + "\"");
    SqliteStatement set =
        fDatabase->Prepare("UPDATE detectors SET reference_entry = ? WHERE id = ?");
    set.Bind(1, entry).Bind(2, detectorId).Run();
    write.Commit();
}

void SqliteQcStore::SetCulled(int64_t entry, bool culled) {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    SqliteStatement set = fDatabase->Prepare("UPDATE entries SET culled = ? WHERE id = ?");
    // UPDATE counts every row it matches, even one that already had this value, so 0 changes means
    // there is no such entry. The throw leaves the transaction to roll back.
    set.Bind(1, int64_t{culled}).Bind(2, entry).Run();
    if (fDatabase->Changes() == 0)
        throw QcError("no entry " + std::to_string(entry) + " in " + fPath);
    write.Commit();
}

// ---- Limits

void SqliteQcStore::SaveLimits(const std::string& detector, const std::vector<QcLimit>& limits) {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    const int64_t detectorId = DetectorId(detector);
    // INSERT OR REPLACE deletes any row with the same detector and quantity, the table's primary
    // key, so each limit replaces only its own quantity's.
    SqliteStatement save = fDatabase->Prepare(R"sql(
        INSERT OR REPLACE INTO limits (detector_id, quantity, low, high, mean, s, source,
                                       value_count, basis, set_at, baseline_entries,
                                       baseline_from, baseline_to)
        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql");
    for (const QcLimit& limit : limits) {
        QcQuantityIndex(limit.quantity);
        save.Bind(1, detectorId).Bind(2, limit.quantity).Bind(3, limit.low).Bind(4, limit.high);
        save.Bind(5, limit.mean).Bind(6, limit.s).Bind(7, limit.source).Bind(8, limit.count);
        // A limit without setAt is stamped with the current UTC time.
        save.Bind(9, limit.basis).Bind(10, limit.setAt.empty() ? UtcNow() : limit.setAt);
        if (limit.source == "baseline") {
            // Baseline entries are stored as a JSON array of ids, such as [4,5,9], which
            // LimitOfRow parses back.
            save.Bind(11, Json(limit.baselineEntries).dump());
            save.Bind(12, limit.baselineFrom).Bind(13, limit.baselineTo);
        } else {
            // A hand-set limit stores no baseline, even when its QcLimit carries one.
            save.BindNull(11).BindNull(12).BindNull(13);
        }
        save.Run();
        save.Reset();
    }
    write.Commit();
}

std::vector<QcLimit> SqliteQcStore::StoredLimits(const std::string& detector) {
    SqliteTransaction read(*fDatabase, SqliteTransaction::Kind::kDeferred);
    const int64_t detectorId = DetectorId(detector);
    SqliteStatement s = fDatabase->Prepare(
        std::string("SELECT quantity, low, high, mean, s, source, value_count, basis, set_at, ") +
        (fVersion >= 2 ? "baseline_entries, baseline_from, baseline_to" : "NULL, NULL, NULL") +
        " FROM limits WHERE detector_id = ? ORDER BY quantity");
    s.Bind(1, detectorId);
    std::vector<QcLimit> limits;
    while (s.Step())
        limits.push_back(LimitOfRow(s));
    read.Commit();
    return limits;
}

std::vector<QcLimit> SqliteQcStore::Limits(const std::string& detector) {
    const std::vector<QcLimit> stored = StoredLimits(detector);
    std::vector<QcLimit> limits;
    // Tracked quantities form the outer loop, so the order is that of QcTrackedQuantities(), not
    // the alphabetical order from StoredLimits.
    for (const QcQuantity& quantity : QcTrackedQuantities())
        for (const QcLimit& limit : stored)
            if (limit.quantity == quantity.name)
                limits.push_back(limit);
    return limits;
}

std::vector<QcLimit> SqliteQcStore::RetiredLimits(const std::string& detector) {
    std::vector<QcLimit> retired = StoredLimits(detector);
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](const QcLimit& limit) {
                                     // The predicate is true for a tracked quantity, so remove_if
                                     // drops those and only the untracked limits remain.
                                     for (const QcQuantity& quantity : QcTrackedQuantities())
                                         if (quantity.name == limit.quantity)
                                             return true;
                                     return false;
                                 }),
                  retired.end());
    return retired;
}

// Version 1 gave limits set by hand the midpoint for a mean; they have none now.
QcLimit SqliteQcStore::LimitOfRow(const SqliteStatement& s) const {
    QcLimit limit;
    limit.quantity = s.Text(0);
    limit.low = s.OptionalReal(1);
    limit.high = s.OptionalReal(2);
    limit.source = s.Text(5);
    if (limit.source == "baseline") {
        limit.mean = s.OptionalReal(3);
        limit.s = s.OptionalReal(4);
    }
    limit.count = s.Int(6);
    limit.basis = s.Text(7);
    limit.setAt = s.Text(8);
    // NULL reads as empty text, which does not parse, so version-1 and hand-set limits get no
    // baseline entries. Elements that are not integers are skipped.
    const Json entries = Json::parse(s.Text(9), nullptr, false);
    if (entries.is_array())
        for (const Json& id : entries)
            if (id.is_number_integer())
                limit.baselineEntries.push_back(id.get<int64_t>());
    limit.baselineFrom = s.Text(10);
    limit.baselineTo = s.Text(11);
    return limit;
}

// ---- Events

int64_t SqliteQcStore::AddEvent(const QcEvent& event) {
    SqliteTransaction write(*fDatabase, SqliteTransaction::Kind::kImmediate);
    // An unknown detector throws QcError here, before anything is inserted.
    const int64_t detectorId = DetectorId(event.detector);
    SqliteStatement add = fDatabase->Prepare(
        "INSERT INTO events (detector_id, at, note, recorded) VALUES (?, ?, ?, ?)");
    add.Bind(1, detectorId).Bind(2, event.at).Bind(3, event.note).Bind(4, UtcNow()).Run();
    const int64_t id = fDatabase->LastInsertId();
    write.Commit();
    return id;
}

std::vector<QcEvent> SqliteQcStore::Events(const std::string& detector) {
    SqliteTransaction read(*fDatabase, SqliteTransaction::Kind::kDeferred);
    const int64_t detectorId = DetectorId(detector);
    std::vector<QcEvent> events;
    // Version 1 has no events table. Its detectors are still checked, and they have no events.
    if (fVersion >= 2) {
        SqliteStatement s = fDatabase->Prepare(
            "SELECT id, at, note, recorded FROM events WHERE detector_id = ? ORDER BY at, id");
        s.Bind(1, detectorId);
        while (s.Step())
            events.push_back(QcEvent{s.Int(0), detector, s.Text(1), s.Text(2), s.Text(3)});
    }
    read.Commit();
    return events;
}

}  // namespace xrayutils
