// SqliteQcStore: the detector-QC history in one SQLite file.
//
// Opening checks the file before anything is written to it. A path with no file, or with
// an empty file, is a new history: opened for writing it is created (its folder must
// exist), opened for reading it reads as a history without detectors and nothing is
// created. Any other file must be a QC history of this schema version or an older one
// (SQLite's application_id marks it, PRAGMA user_version holds the version) and must pass
// SQLite's quick check; otherwise QcError says what the file is, and it is left byte for
// byte as it was.
//
// The file is kept in write-ahead-log mode with a busy timeout, so several processes may
// add at once; each waits for the others' short transactions. Foreign keys are enforced.
// Failures of SQLite itself throw SqliteError.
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
    static constexpr int64_t kSchemaVersion = 1;

    SqliteQcStore(const std::string& path, Access access);

    QcAddOutcome Add(const QcEntry& entry) override;
    std::vector<QcDetector> Detectors() override;
    std::vector<QcEntry> Entries(const std::string& detector) override;
    void SetReference(const std::string& detector, int64_t entry) override;
    void SetCulled(int64_t entry, bool culled) override;
    void SaveLimits(const std::string& detector, const std::vector<QcLimit>& limits) override;
    std::vector<QcLimit> Limits(const std::string& detector) override;
    const std::string& Where() const override { return fPath; }

    // The connection, for a look at its settings.
    SqliteDatabase& Database() { return *fDatabase; }

  private:
    void OpenExisting(Access access);
    void OpenNew(Access access);
    void Validate();
    void CreateSchema();
    void UseWriteAheadLog();
    int64_t DetectorId(const std::string& detector);
    int64_t AddDetector(const std::string& detector);

    std::string fPath;
    std::optional<SqliteDatabase> fDatabase;
};

}  // namespace xrayutils

#endif  // XRAY_QC_SQLITEQCSTORE_H
