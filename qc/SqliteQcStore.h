// SqliteQcStore: the detector-QC history in one SQLite file.
//
// Opening checks the file before anything is written to it. A path with no file, or with
// an empty file, is a new history: opened for writing it is created (its folder must
// exist), opened for reading it reads as a history without detectors and nothing is
// created. A file this process cannot write can be read (without leaving any file beside
// it); opening it for writing throws QcError saying it is read-only. A history of an older
// schema version is read as it is and upgraded in place when opened for writing. Any other file
// must be a QC history of this schema version or an older one (SQLite's application_id marks it,
// PRAGMA user_version holds the version) and must pass SQLite's quick check; otherwise QcError says
// what the file is, and it is left byte for byte as it was.
//
// The file is kept in rollback-journal mode with a busy timeout, so several processes may
// add at once, each waiting for the others' short transactions, and readers make no files. Foreign
// keys are enforced. Failures of SQLite itself throw SqliteError.
#ifndef XRAY_QC_SQLITEQCSTORE_H
#define XRAY_QC_SQLITEQCSTORE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qc/QcStore.h"
#include "qc/Sqlite.h"

namespace xrayutils {

// Where the history lives when no --db is given: $XDG_DATA_HOME/xrayutils/qc.sqlite when
// that variable holds an absolute path, else $HOME/.local/share/xrayutils/qc.sqlite. Throws
// QcError when neither is set.
std::string DefaultQcDatabasePath(const char* xdgDataHome, const char* home);

class SqliteQcStore final : public QcStore {
  public:
    static constexpr int64_t kApplicationId = 0x58525143;  // "XRQC"
    static constexpr int64_t kSchemaVersion = 2;

    SqliteQcStore(const std::string& path, Access access);

    QcAddOutcome Add(const QcEntry& entry) override;
    void UpdateRecords(const std::vector<QcEntry>& entries) override;
    int64_t EntriesEvaluatedBefore(int version) override;
    std::vector<QcDetector> Detectors() override;
    std::vector<QcEntry> Entries(const std::string& detector) override;
    void SetReference(const std::string& detector, int64_t entry) override;
    void SetCulled(int64_t entry, bool culled) override;
    void SaveLimits(const std::string& detector, const std::vector<QcLimit>& limits) override;
    std::vector<QcLimit> Limits(const std::string& detector) override;
    std::vector<QcLimit> RetiredLimits(const std::string& detector) override;
    int64_t AddEvent(const QcEvent& event) override;
    std::vector<QcEvent> Events(const std::string& detector) override;
    const std::string& Where() const override { return fPath; }

    // The connection, for a look at its settings.
    SqliteDatabase& Database() { return *fDatabase; }

  private:
    void OpenExisting(Access access, bool logMode);
    void OpenNew(Access access);
    void Validate();
    void CreateSchema();
    void Upgrade();
    void UseRollbackJournal();
    int64_t DetectorId(const std::string& detector);
    int64_t AddDetector(const std::string& detector, bool& made);
    std::string ReferenceOf(const std::string& detectorId) const;
    QcEntry EntryOfRow(const SqliteStatement& row, const std::string& detector) const;
    QcLimit LimitOfRow(const SqliteStatement& row) const;
    std::vector<QcLimit> StoredLimits(const std::string& detector);

    std::string fPath;
    std::optional<SqliteDatabase> fDatabase;
    int64_t fVersion = kSchemaVersion;  // of the file as opened
};

}  // namespace xrayutils

#endif  // XRAY_QC_SQLITEQCSTORE_H
