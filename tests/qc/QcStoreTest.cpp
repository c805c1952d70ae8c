// The QC store against temporary databases: what goes in comes back (channels to the bit,
// records, contamination against the chosen reference), duplicates, culling and limits;
// files that are not QC histories are refused and left byte for byte; a writer killed in
// the middle of an entry leaves whole entries only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "qc/QcControl.h"
#include "qc/SqliteQcStore.h"
#include "tests/qc/QcTestFiles.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace {

using namespace xrayutils;
using qctest::ReadBytes;
using qctest::Week;
using qctest::WeekTime;
using ::testing::HasSubstr;

// Spectra written and evaluated as `qc add` evaluates them, without a thickness.
class QcStoreTest : public ::testing::Test {
  protected:
    // Each test gets its own emptied folder; the database path inside it is only a name, and no
    // file exists there until a writer creates one, which the test of new histories relies on.
    void SetUp() override {
        fFolder = qctest::FreshFolder();
        fDatabase = fFolder + "/qc.sqlite";
    }

    // Writes a simulated spectrum under the test folder, evaluates it with every NiOx evaluation
    // except solid angle and detector efficiency, and returns a reference that lasts as long as
    // the fixture. The evaluation lives on the heap behind a unique_ptr, so growing fEvaluations
    // moves only the pointers and earlier references stay valid.
    const SpectrumEvaluation& Evaluated(const std::string& name,
                                        const xray::NiOxSimulationParameters& p,
                                        const std::string& acquired) {
        // WriteSpectrum sets the real time to 1.1 times the live time before simulating, and
        // returns the same path it was given.
        const std::string path = qctest::WriteSpectrum(fFolder + "/" + name, p, acquired);
        xray::NiOxSelection selection = xray::NiOxSelection::All();
        // Both flags are cleared by one chained assignment; every other evaluation of All() stays
        // selected.
        selection.solidAngle = selection.detectorEfficiency = false;
        fEvaluations.push_back(
            std::make_unique<SpectrumEvaluation>(EvaluateSpectrumFile(path, selection, {})));
        return *fEvaluations.back();
    }

    // Adds an entry with an empty note, so tests that need a note call store.Add with NewQcEntry
    // themselves.
    QcAddOutcome Add(QcStore& store, const std::string& detector, const SpectrumEvaluation& e,
                     const std::string& acquired) {
        return store.Add(NewQcEntry(detector, acquired, "", e));
    }

    std::string fFolder;
    std::string fDatabase;
    // Owns every evaluation made in the test, since the references handed out by Evaluated must
    // outlive later calls.
    std::vector<std::unique_ptr<SpectrumEvaluation>> fEvaluations;
};

// The later spectrum is recorded first and the earlier one second, so recording order and
// acquisition order disagree. That shows which order ids, loading and the reference each follow.
TEST_F(QcStoreTest, EntriesComeBackInAcquisitionOrderAsTheyWereEvaluated) {
    const SpectrumEvaluation& late = Evaluated("late.msa", Week(3), WeekTime(3));
    const SpectrumEvaluation& early = Evaluated("early.msa", Week(1), WeekTime(1));
    {
        SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
        // Ids are given in recording order, starting at 1.
        EXPECT_EQ(Add(store, "EDS-1", late, "2026-01-19T09:00:00").id, 1);
        const QcAddOutcome outcome =
            store.Add(NewQcEntry("EDS-1", "2026-01-05T09:00:00", "after the service", early));
        EXPECT_TRUE(outcome.added);
        EXPECT_EQ(outcome.id, 2);
    }
    // The writer's scope has closed, so this read-only store sees only what was committed and kept
    // in the file.
    SqliteQcStore store(fDatabase, QcStore::Access::kRead);
    const std::vector<QcEntry> entries = LoadEntries(store, "EDS-1");
    ASSERT_EQ(entries.size(), 2u);
    const QcEntry& first = entries[0];
    EXPECT_EQ(first.id, 2) << "acquired first, recorded second";
    EXPECT_EQ(first.acquired, "2026-01-05T09:00:00");
    EXPECT_EQ(first.note, "after the service");
    EXPECT_EQ(first.file, early.spectrum.file);
    EXPECT_EQ(first.programVersion, XRAY_PROGRAM_VERSION);
    // The recording time comes from the clock, so only its UTC form ending in Z is checked, not
    // its value.
    EXPECT_THAT(first.recorded, ::testing::MatchesRegex("20[0-9-]+T[0-9:]+Z"));
    EXPECT_FALSE(first.thickness.has_value());
    EXPECT_EQ(first.record, NiOxRecord(early)) << "the niox record, unchanged";
    EXPECT_FALSE(first.reference) << "an older spectrum added later does not move the reference";
    EXPECT_TRUE(entries[1].reference) << "the first entry recorded whose evaluations passed";
    // Value looks a tracked quantity up by name and gives its value and its error; here both must
    // equal the evaluation's own numbers exactly.
    EXPECT_EQ(*first.Value("detector_resolution.fwhm_mn_ka_ev").value,
              early.results.detectorResolution.result->fwhmMnKa);
    EXPECT_EQ(*first.Value("inverse_hole_count.value").error,
              early.results.inverseHoleCount.result->uncertainty);

    // The channels and calibration to the bit: the entry evaluates again to the same numbers.
    const QcSpectrum& spectrum = first.spectrum;
    EXPECT_EQ(spectrum.counts, early.spectrum.counts);
    EXPECT_EQ(spectrum.offset, early.spectrum.offset);
    EXPECT_EQ(spectrum.step, early.spectrum.step);
    EXPECT_EQ(spectrum.acquisition.liveTime, 100.0);
    EXPECT_EQ(spectrum.acquisition.voltage, 200.0);
    // The stored spectrum is evaluated again with the full selection. Exact equality with the
    // first evaluation holds only if counts, offset, step and acquisition came back unchanged.
    const xray::NiOxResults again = xray::EvaluateNiOxSpectrum(
        spectrum.AsNiOxSpectrum(), xray::NiOxSelection::All(), spectrum.acquisition);
    EXPECT_EQ(again.energyResolution.result->fwhmMnKa,
              early.results.energyResolution.result->fwhmMnKa);
    EXPECT_EQ(again.moKL.result->ratio, early.results.moKL.result->ratio);

    const std::vector<QcDetector> detectors = store.Detectors();
    ASSERT_EQ(detectors.size(), 1u);
    EXPECT_EQ(detectors[0].name, "EDS-1");
    EXPECT_EQ(detectors[0].entries, 2);
    EXPECT_EQ(detectors[0].first, "2026-01-05T09:00:00");
    EXPECT_EQ(detectors[0].last, "2026-01-19T09:00:00");
    // The detector's reference is id 1, the late spectrum, because it was the first recorded whose
    // evaluations passed, not the earliest acquired.
    EXPECT_EQ(detectors[0].reference, 1);
}

// A spectrum counts as a duplicate only when detector, acquisition time and channels all match.
// The later adds each change one of the three, and each is accepted.
TEST_F(QcStoreTest, TheSameSpectrumIsRecordedOncePerDetector) {
    const SpectrumEvaluation& e = Evaluated("a.msa", Week(1), WeekTime(1));
    SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
    EXPECT_TRUE(Add(store, "EDS-1", e, "2026-01-05T09:00:00").added);
    // The duplicate is not stored again, and the outcome carries the id of the entry already
    // there.
    const QcAddOutcome again = Add(store, "EDS-1", e, "2026-01-05T09:00:00");
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.id, 1);
    EXPECT_TRUE(Add(store, "EDS-1", e, "2026-01-05T09:00:01").added) << "another time";
    EXPECT_TRUE(Add(store, "EDS-2", e, "2026-01-05T09:00:00").added) << "another detector";
    // Week(2) gives another generator state and so other channels, while WeekTime(1) keeps the
    // acquisition time of the first spectrum.
    const SpectrumEvaluation& other = Evaluated("b.msa", Week(2), WeekTime(1));
    EXPECT_TRUE(Add(store, "EDS-1", other, "2026-01-05T09:00:00").added) << "other channels";
    // EDS-1 holds the first spectrum, the one a second later, and the other channels: three
    // entries. The EDS-2 entry is not counted.
    EXPECT_EQ(LoadEntries(store, "EDS-1").size(), 3u);
    EXPECT_THROW(Add(store, "", e, "2026-01-05T09:00:00"), QcError);
}

// Ice builds up on the window: 0, 20 and 40 nm more than at first, measured for 1000 s
// each to about 5 nm.
xray::NiOxSimulationParameters LongWeek(int week, double ice) {
    // Resolution stays at 130 eV and only the ice changes. A live time of 1000 s gives errors
    // small enough to tell 20 nm steps apart.
    xray::NiOxSimulationParameters p = Week(week, 130.0, ice);
    p.liveTime = 1000.0;
    return p;
}

// The first entry recorded, the clean week, becomes the reference, so the later entries carry ice
// measured against it.
TEST_F(QcStoreTest, ContaminationIsMeasuredAgainstTheReference) {
    const SpectrumEvaluation& clean = Evaluated("w1.msa", LongWeek(1, 0.0), WeekTime(1));
    const SpectrumEvaluation& some = Evaluated("w2.msa", LongWeek(2, 20.0), WeekTime(2));
    const SpectrumEvaluation& more = Evaluated("w3.msa", LongWeek(3, 40.0), WeekTime(3));
    SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
    Add(store, "EDS-1", clean, WeekTime(1) + ":00");
    // The middle entry gets id 2, which later becomes the chosen reference.
    const int64_t middle = Add(store, "EDS-1", some, WeekTime(2) + ":00").id;
    Add(store, "EDS-1", more, WeekTime(3) + ":00");

    std::vector<QcEntry> entries = LoadEntries(store, "EDS-1");
    // The reference itself has no contamination, and its tracked ice value is empty too.
    EXPECT_FALSE(entries[0].contamination.has_value());
    EXPECT_FALSE(entries[0].Value("contamination.ice_nm").value.has_value());
    // ContaminationAgainst(measured, reference) is called directly to get the numbers the store
    // should have stored, compared with exact equality.
    const xray::Contamination expected = ContaminationAgainst(more.spectrum, clean.spectrum);
    EXPECT_EQ(entries[2].contamination->ice, expected.ice) << "exactly as icec computes it";
    EXPECT_EQ(entries[2].contamination->carbonErrors, expected.carbonErrors);
    EXPECT_EQ(*entries[2].Value("contamination.ice_nm").error, expected.iceErrors[0]);
    // The third element of iceErrors serves as the tolerance when the measured ice is compared
    // with the simulated truth.
    EXPECT_NEAR(entries[1].contamination->ice, 20.0, entries[1].contamination->iceErrors[2]);
    EXPECT_NEAR(entries[2].contamination->ice, 40.0, entries[2].contamination->iceErrors[2]);
    EXPECT_LT(entries[2].contamination->iceErrors[2], 20.0);

    // Moving the reference to entry 2 recomputes contamination for every entry of the detector
    // against the new reference.
    store.SetReference("EDS-1", middle);
    entries = LoadEntries(store, "EDS-1");
    EXPECT_FALSE(entries[1].contamination.has_value());
    EXPECT_TRUE(entries[1].reference);
    EXPECT_FALSE(entries[0].reference);
    // The clean entry is now measured against the 20 nm spectrum, so it shows about 20 nm less
    // ice.
    EXPECT_EQ(entries[0].contamination->ice,
              ContaminationAgainst(clean.spectrum, some.spectrum).ice);
    EXPECT_NEAR(entries[0].contamination->ice, -20.0, entries[0].contamination->iceErrors[2])
        << "less ice than the reference";
    EXPECT_EQ(store.Detectors()[0].reference, middle);

    // A chosen reference stays when an earlier spectrum is added.
    const SpectrumEvaluation& earlier = Evaluated("w0.msa", Week(4), "2025-12-29T09:00");
    Add(store, "EDS-1", earlier, "2025-12-29T09:00:00");
    EXPECT_EQ(store.Detectors()[0].reference, middle);

    // The message names the unknown detector, the database path and the detectors the file does
    // have.
    try {
        store.SetReference("EDS-2", middle);
        FAIL() << "an unknown detector";
    } catch (const QcError& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr("no detector called \"EDS-2\" in " + fDatabase + " (it has EDS-1)"));
    }
    Add(store, "EDS-2", clean, WeekTime(1) + ":00");
    // EDS-2 now exists, but entry 2 belongs to EDS-1, so it cannot be its reference; id 99 exists
    // for no detector.
    EXPECT_THROW(store.SetReference("EDS-2", middle), QcError) << "an entry of another detector";
    EXPECT_THROW(store.SetReference("EDS-1", 99), QcError);
}

// Culling and limits are written by one writer and read back by a new reader, so the check covers
// what was saved in the file.
TEST_F(QcStoreTest, CullingAndLimitsPersist) {
    const SpectrumEvaluation& e = Evaluated("a.msa", Week(1), WeekTime(1));
    {
        SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
        Add(store, "EDS-1", e, "2026-01-05T09:00:00");
        store.SetCulled(1, true);
        // Only entry 1 exists, so culling id 2 is refused.
        EXPECT_THROW(store.SetCulled(2, true), QcError);
        // SetLimit takes quantity, low and high. The baseline fields filled in after it must all
        // come back from the file.
        QcLimit fromBaseline = SetLimit("inverse_hole_count.value", 40, 60);
        fromBaseline.source = "baseline";
        fromBaseline.mean = 50;
        fromBaseline.s = 10.0 / 3;
        fromBaseline.count = 5;
        fromBaseline.basis = "first 5";
        fromBaseline.baselineEntries = {1, 2, 3, 4, 5};
        fromBaseline.baselineFrom = "2026-01-05T09:00:00";
        fromBaseline.baselineTo = "2026-02-02T09:00:00";
        QcLimit resolution = fromBaseline;
        resolution.quantity = "detector_resolution.fwhm_mn_ka_ev";
        // Both quantities are first saved with baseline limits. The second save names only the
        // resolution, so the store replaces limits per quantity rather than the whole set.
        store.SaveLimits("EDS-1", {resolution, fromBaseline});
        // The empty braces leave the low side unset, giving an upper limit only.
        store.SaveLimits("EDS-1", {SetLimit("detector_resolution.fwhm_mn_ka_ev", {}, 136.0)});
        EXPECT_THROW(store.SaveLimits("EDS-9", {fromBaseline}), QcError);
        // The limit is inserted with raw SQL because it belongs to a quantity the store no longer
        // tracks; detector_id 1 is EDS-1, the only detector.
        store.Database().Execute(
            "INSERT INTO limits (detector_id, quantity, high, source, value_count, basis, "
            "set_at) VALUES (1, 'energy_resolution.fwhm_mn_ka_ev', 140, 'set', 0, '', "
            "'2025-12-01T09:00:00Z')");
    }
    SqliteQcStore store(fDatabase, QcStore::Access::kRead);
    EXPECT_TRUE(LoadEntries(store, "EDS-1")[0].culled);
    // The untracked quantity's limit appears only under RetiredLimits, not among the limits
    // checked.
    const std::vector<QcLimit> retired = store.RetiredLimits("EDS-1");
    ASSERT_EQ(retired.size(), 1u) << "a limit of a quantity no longer tracked is kept";
    EXPECT_EQ(retired[0].quantity, "energy_resolution.fwhm_mn_ka_ev");
    EXPECT_EQ(retired[0].high, 140.0);
    const std::vector<QcLimit> limits = store.Limits("EDS-1");
    ASSERT_EQ(limits.size(), 2u) << "but not checked";
    EXPECT_EQ(limits[0].quantity, "detector_resolution.fwhm_mn_ka_ev") << "in tracked order";
    // The newer manual setting replaced the baseline limit, so its mean, low side and baseline
    // fields are gone.
    EXPECT_EQ(limits[0].source, "set") << "the latest setting wins";
    EXPECT_EQ(limits[0].high, 136.0);
    EXPECT_FALSE(limits[0].low.has_value()) << "one-sided";
    EXPECT_FALSE(limits[0].mean.has_value());
    EXPECT_THAT(limits[0].setAt, ::testing::MatchesRegex("20[0-9-]+T[0-9:]+Z"));
    EXPECT_EQ(limits[1].quantity, "inverse_hole_count.value");
    EXPECT_EQ(limits[1].source, "baseline") << "the others keep theirs";
    EXPECT_EQ(limits[1].s, 10.0 / 3);
    EXPECT_EQ(limits[1].count, 5);
    EXPECT_EQ(limits[1].basis, "first 5");
    EXPECT_EQ(limits[1].baselineEntries, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(limits[1].baselineTo, "2026-02-02T09:00:00");
}

// A reader opening a path with no file sees no detectors and leaves no file behind. An empty file
// counts as an empty history, and a writer turns it into a real one.
TEST_F(QcStoreTest, ANewHistoryIsMadeOnlyWhenWrittenAndAnEmptyFileIsOne) {
    {
        SqliteQcStore store(fDatabase, QcStore::Access::kRead);
        EXPECT_TRUE(store.Detectors().empty());
        // Asking for the entries of a detector the store does not have throws, even in an empty
        // history.
        EXPECT_THROW(store.Entries("EDS-1"), QcError);
    }
    EXPECT_FALSE(std::filesystem::exists(fDatabase)) << "reading makes no file";

    // A zero-byte file is accepted by the reader, and the size check after the reader closes shows
    // it wrote nothing.
    qctest::WriteBytes(fDatabase, "");
    { SqliteQcStore store(fDatabase, QcStore::Access::kRead); }
    EXPECT_EQ(std::filesystem::file_size(fDatabase), 0u);
    {
        SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
        Add(store, "EDS-1", Evaluated("a.msa", Week(1), WeekTime(1)), "2026-01-05T09:00:00");
    }
    SqliteQcStore store(fDatabase, QcStore::Access::kRead);
    EXPECT_EQ(LoadEntries(store, "EDS-1").size(), 1u);
    // The rollback journal is deleted after each transaction, so a reader leaves no -wal or -shm
    // files beside the database.
    EXPECT_EQ(store.Database().QueryText("PRAGMA journal_mode"), "delete")
        << "readers make no files beside it";
    EXPECT_EQ(store.Database().QueryInt("PRAGMA foreign_keys"), 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The writer does not create missing folders.
    EXPECT_THROW((SqliteQcStore{fFolder + "/no/such/folder/qc.sqlite", QcStore::Access::kWrite}),
                 QcError);
}

// DefaultQcDatabasePath takes XDG_DATA_HOME and HOME as possibly null strings. An absolute
// XDG_DATA_HOME wins; null, empty or relative falls back to HOME/.local/share; with neither it
// throws.
TEST(QcStoreDefaultPathTest, XdgDataHomeFirstThenHome) {
    EXPECT_EQ(DefaultQcDatabasePath("/data", "/home/u"), "/data/xrayutils/qc.sqlite");
    EXPECT_EQ(DefaultQcDatabasePath(nullptr, "/home/u"),
              "/home/u/.local/share/xrayutils/qc.sqlite");
    EXPECT_EQ(DefaultQcDatabasePath("", "/home/u"), "/home/u/.local/share/xrayutils/qc.sqlite");
    EXPECT_EQ(DefaultQcDatabasePath("relative", "/home/u"),
              "/home/u/.local/share/xrayutils/qc.sqlite")
        << "a relative XDG_DATA_HOME is ignored";
    EXPECT_THROW(DefaultQcDatabasePath(nullptr, nullptr), QcError);
}

// ---- Files that are not QC histories: each refused with its message, left as it was.

class QcDamagedFileTest : public QcStoreTest {
  protected:
    // A QC history of two entries.
    std::string MakeHistory() {
        // Builds a real two-entry history with a writer, then returns the file's bytes so tests
        // can cut or alter them.
        SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
        Add(store, "EDS-1", Evaluated("a.msa", Week(1), WeekTime(1)), "2026-01-05T09:00:00");
        Add(store, "EDS-1", Evaluated("b.msa", Week(2), WeekTime(2)), "2026-01-12T09:00:00");
        return ReadBytes(fDatabase);
    }

    // Opening `fDatabase` for reading and for writing fails with `message`, and the file
    // keeps `bytes`.
    void ExpectRefused(const std::string& bytes, const std::string& message) {
        // Each access mode gets the same bytes. The reader is tried before the writer, and the
        // unchanged-file check runs after both, so a reader that altered the file would fail
        // before the writer is tried.
        qctest::WriteBytes(fDatabase, bytes);
        for (QcStore::Access access : {QcStore::Access::kRead, QcStore::Access::kWrite}) {
            try {
                SqliteQcStore store(fDatabase, access);
                ADD_FAILURE() << "opened";
            } catch (const QcError& e) {
                EXPECT_THAT(e.what(), HasSubstr(message));
                EXPECT_THAT(e.what(), HasSubstr(fDatabase));
                EXPECT_THAT(e.what(), HasSubstr("it is left unchanged"));
            }
            // Compared inside EXPECT_TRUE so that a mismatch reports only the message, not two
            // dumps of binary content.
            EXPECT_TRUE(ReadBytes(fDatabase) == bytes) << "the file changed";
        }
    }
};

TEST_F(QcDamagedFileTest, GarbageIsNotAnSqliteDatabase) {
    // A text file with no SQLite header is refused with the longer message naming both faults.
    ExpectRefused("date,fwhm\n2026-01-05,130.2\n", "is not a QC database: it is not an SQLite");
    // A file that starts with SQLite's 16-byte header string but ends after five more bytes is
    // still not taken for an SQLite database.
    ExpectRefused(std::string("SQLite format 3\0", 16) + "short", "it is not an SQLite database");
    // Neither refusal may leave a journal or write-ahead log beside the file.
    EXPECT_FALSE(std::filesystem::exists(fDatabase + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(fDatabase + "-journal"));
}

// Two SQLite files from elsewhere are refused with the same message: one whose table happens to be
// called entries, and one with no tables at all.
TEST_F(QcDamagedFileTest, AnotherProgramsDatabaseIsNotTouched) {
    {
        SqliteDatabase other(fDatabase, SqliteDatabase::Mode::kReadWriteCreate);
        other.Execute("CREATE TABLE entries (id INTEGER PRIMARY KEY, name TEXT)");
        other.Execute("INSERT INTO entries (name) VALUES ('mine')");
    }
    ExpectRefused(ReadBytes(fDatabase), "is an SQLite database of another program");
    {
        std::filesystem::remove(fDatabase);
        SqliteDatabase empty(fDatabase, SqliteDatabase::Mode::kReadWriteCreate);
        empty.Execute("PRAGMA user_version = 7");  // an SQLite file without tables
    }
    ExpectRefused(ReadBytes(fDatabase), "is an SQLite database of another program");
    EXPECT_FALSE(std::filesystem::exists(fDatabase + "-wal"));
}

TEST_F(QcDamagedFileTest, AHistoryOfANewerVersionIsNotTouched) {
    MakeHistory();
    {
        // The journal mode is set to DELETE before the version is raised, so the file handed to
        // ExpectRefused has no -wal file beside it.
        SqliteDatabase newer(fDatabase, SqliteDatabase::Mode::kReadWrite);
        newer.Execute("PRAGMA journal_mode = DELETE");
        newer.Execute("PRAGMA user_version = 3");
    }
    // The message gives the file's schema version and the highest this build reads.
    ExpectRefused(
        ReadBytes(fDatabase),
        "is a QC database of a newer xrayutils (schema version 3; this one reads up to 2)");
}

TEST_F(QcDamagedFileTest, ATruncatedHistoryIsDamaged) {
    const std::string whole = MakeHistory();
    // The history must be larger than 8192 bytes, so that both cuts below still leave an SQLite
    // header and a partial history.
    ASSERT_GT(whole.size(), 8192u);
    ExpectRefused(whole.substr(0, whole.size() / 2), "is a damaged QC database");
    ExpectRefused(whole.substr(0, whole.size() - 4096), "is a damaged QC database");
    // Sixty bytes are less than SQLite's 100-byte header, so the file is not recognised as SQLite
    // at all.
    ExpectRefused(whole.substr(0, 60), "it is not an SQLite database");
}

// A directory at the database path is refused, and the directory stays in place.
TEST_F(QcDamagedFileTest, AFolderIsNotADatabase) {
    std::filesystem::create_directory(fDatabase);
    EXPECT_THROW((SqliteQcStore{fDatabase, QcStore::Access::kWrite}), QcError);
    EXPECT_TRUE(std::filesystem::is_directory(fDatabase));
}

#ifndef _WIN32
// The child adds an entry and stops inside its transaction, right after the entry's row is
// written, until it is killed: the history must keep the earlier entry only, open, and take
// the lost entry again.
TEST_F(QcStoreTest, AWriterKilledInsideItsTransactionLeavesWholeEntries) {
    // The first spectrum is committed by a writer that closes normally before the fork; the second
    // is the one the child will lose.
    const SpectrumEvaluation& first = Evaluated("a.msa", Week(1), WeekTime(1));
    const SpectrumEvaluation& second = Evaluated("b.msa", Week(2), WeekTime(2));
    {
        SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
        Add(store, "EDS-1", first, "2026-01-05T09:00:00");
    }
    // The pipe carries one byte from child to parent once the child is stopped inside the
    // transaction.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // The update hook must be a plain function pointer, so its lambda cannot capture; the
        // write end is passed through this static instead.
        static int readyPipe = -1;
        readyPipe = ready[1];
        try {
            SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
            // SQLite calls the hook for each row changed. On the first row of entries it sends the
            // byte and then pauses for ever, leaving the transaction open.
            sqlite3_update_hook(
                store.Database().Handle(),
                [](void*, int, const char*, const char* table, sqlite3_int64) {
                    if (std::string(table) != "entries")
                        return;
                    const char byte = 'x';
                    (void)!write(readyPipe, &byte, 1);
                    for (;;)
                        pause();
                },
                nullptr);
            Add(store, "EDS-1", second, "2026-01-12T09:00:00");
        } catch (...) {
        }
        _exit(1);  // the entry was written without stopping: the parent sees no byte
    }
    // The parent closes its own write end, so that if the child exits without sending, read sees
    // end of file instead of blocking.
    close(ready[1]);
    char byte = 0;
    // A child that reaches the row sends one byte. A child that ends through _exit closes the
    // pipe, and read returns 0.
    const bool stopped = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // SIGKILL cannot be caught, so the child gets no chance to roll back or close the database
    // itself.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(stopped) << "the child never reached the entry's row";
    // The child must have died by the signal, not through _exit, for the test to mean anything.
    ASSERT_TRUE(WIFSIGNALED(status));

    // Opening for writing finds the interrupted transaction, and the half-written entry must be
    // gone afterwards.
    SqliteQcStore store(fDatabase, QcStore::Access::kWrite);
    std::vector<QcEntry> entries = LoadEntries(store, "EDS-1");
    ASSERT_EQ(entries.size(), 1u) << "the half-written entry is gone";
    EXPECT_EQ(entries[0].record, NiOxRecord(first));
    // Counting rows in SQL shows no partial entry lingers that LoadEntries might skip.
    EXPECT_EQ(store.Database().QueryInt("SELECT count(*) FROM entries"), 1);
    // The second spectrum can be added again, since no leftover row makes it look like a
    // duplicate.
    EXPECT_TRUE(Add(store, "EDS-1", second, "2026-01-12T09:00:00").added);
    EXPECT_EQ(LoadEntries(store, "EDS-1").size(), 2u);
}
#endif

// A history of version 1, as the previous xrayutils wrote it: read as it is, upgraded in place
// by the first writer. Its entries are evaluated again (their first records kept), a limit set
// by hand loses the midpoint it had for a mean, and the reference, which was the earliest
// entry while none was chosen, is fixed to the earliest entry whose evaluations passed.
TEST_F(QcStoreTest, AHistoryOfVersionOneIsReadAndUpgradedInPlace) {
    const SpectrumEvaluation& later = Evaluated("b.msa", Week(2), WeekTime(2));
    const SpectrumEvaluation& earlier = Evaluated("a.msa", Week(1), WeekTime(1));
    {
        SqliteDatabase v1(fDatabase, SqliteDatabase::Mode::kReadWriteCreate);
        // The schema is built as version 1 had it, marked by its application_id and user_version
        // 1. Its limit is set by hand with mean 100, the midpoint of 90 and 110, which the upgrade
        // must drop.
        v1.Execute(R"sql(
            CREATE TABLE detectors (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
                                    reference_entry INTEGER REFERENCES entries (id));
            CREATE TABLE entries (
                id INTEGER PRIMARY KEY, detector_id INTEGER NOT NULL REFERENCES detectors (id),
                acquired TEXT NOT NULL, file TEXT NOT NULL, note TEXT NOT NULL, thickness_nm REAL,
                channel_count INTEGER NOT NULL, offset_kev REAL NOT NULL, step_kev REAL NOT NULL,
                channels BLOB NOT NULL CHECK (length(channels) = 4 * channel_count),
                beam_kv REAL, live_time_s REAL, probe_current_na REAL, x_tilt_deg REAL,
                y_tilt_deg REAL, record TEXT NOT NULL, program_version TEXT NOT NULL,
                recorded TEXT NOT NULL, culled INTEGER NOT NULL DEFAULT 0 CHECK (culled IN (0, 1)));
            CREATE INDEX entries_by_acquisition ON entries (detector_id, acquired);
            CREATE TABLE limits (
                detector_id INTEGER NOT NULL REFERENCES detectors (id), quantity TEXT NOT NULL,
                low REAL NOT NULL, high REAL NOT NULL, mean REAL NOT NULL, s REAL NOT NULL,
                source TEXT NOT NULL CHECK (source IN ('baseline', 'set')),
                value_count INTEGER NOT NULL, basis TEXT NOT NULL, set_at TEXT NOT NULL,
                PRIMARY KEY (detector_id, quantity));
            PRAGMA application_id = 1481789763;
            PRAGMA user_version = 1;
            INSERT INTO detectors (name) VALUES ('EDS-1');
            INSERT INTO limits VALUES (1, 'total_pb.value', 90, 110, 100, 3.333, 'set', 0,
                                       'set explicitly', '2026-01-01T00:00:00Z');)sql");
        // Entry 1 was recorded first but acquired later.
        for (const SpectrumEvaluation* e : {&later, &earlier}) {
            // Each object block of the record loses its uncertainty_1sigma field, giving the
            // records version 1 stored.
            Json record = NiOxRecord(*e);
            for (auto& [block, numbers] : record.items())  // as version 1 wrote them
                if (numbers.is_object())
                    numbers.erase("uncertainty_1sigma");
            // The CHECK constraint needs a blob of exactly 4 x 2048 = 8192 bytes, so this insert
            // succeeds only if each simulated spectrum has 2048 channels.
            SqliteStatement add = v1.Prepare(
                "INSERT INTO entries (detector_id, acquired, file, note, channel_count, "
                "offset_kev, step_kev, channels, beam_kv, live_time_s, probe_current_na, "
                "x_tilt_deg, y_tilt_deg, record, program_version, recorded) VALUES (1, ?, ?, '', "
                "2048, 0, 0.01, ?, 200, 100, 1, 0, 0, ?, '0.14', '2026-01-01T00:00:00Z')");
            // Each count is stored as a 32-bit float in the machine's byte order, four bytes per
            // channel.
            std::vector<unsigned char> channels;
            for (double count : e->spectrum.counts) {
                const float value = static_cast<float>(count);
                unsigned char bytes[4];
                std::memcpy(bytes, &value, 4);
                channels.insert(channels.end(), bytes, bytes + 4);
            }
            // The later spectrum is inserted first and gets id 1, acquired 2026-01-12; the earlier
            // one gets id 2, acquired 2026-01-05.
            add.Bind(1, e == &later ? "2026-01-12T09:00:00" : "2026-01-05T09:00:00");
            add.Bind(2, e->spectrum.file).BindBlob(3, channels).Bind(4, record.dump()).Run();
        }
        // The file is left in WAL mode, which the upgrading writer later switches back to delete.
        v1.QueryText("PRAGMA journal_mode = WAL");
    }
    {
        // A reader works on the version 1 file as it is, evaluating again only in memory, so
        // nothing is written to it.
        SqliteQcStore read(fDatabase, QcStore::Access::kRead);
        const std::vector<QcEntry> entries = LoadEntries(read, "EDS-1");
        EXPECT_EQ(read.Entries("EDS-1")[0].evaluationVersion, 1) << "as stored";
        EXPECT_TRUE(entries[0].reference) << "version 1: the earliest entry";
        EXPECT_TRUE(entries[0].Value("total_pb.value").error.has_value())
            << "evaluated again in memory: the counting uncertainty is there";
        EXPECT_TRUE(read.Limits("EDS-1")[0].mean.has_value() == false);
    }
    // Bytes 60 to 63 of an SQLite file hold user_version as a big-endian integer, here still 1.
    EXPECT_EQ(ReadBytes(fDatabase).substr(60, 4), std::string("\0\0\0\1", 4))
        << "reading leaves version 1";

    SqliteQcStore write(fDatabase, QcStore::Access::kWrite);
    // The writer upgrades the schema, then stores a new evaluation for each of the two entries. A
    // second call finds none left to do.
    EXPECT_EQ(StoreFreshEvaluations(write), 2);
    EXPECT_EQ(write.Database().QueryInt("PRAGMA user_version"), 2);
    EXPECT_EQ(write.Database().QueryText("PRAGMA journal_mode"), "delete");
    // Entry 2 is the earlier acquisition and passed its evaluations, so it becomes the fixed
    // reference.
    EXPECT_EQ(write.Database().QueryInt("SELECT reference_entry FROM detectors"), 2);
    // Both entries keep the version 1 record, without uncertainties, in original_record, next to a
    // new record that has them and carries the current evaluation version.
    EXPECT_EQ(write.Database().QueryInt("SELECT count(*) FROM entries WHERE original_record "
                                        "NOT LIKE '%uncertainty_1sigma%' AND record LIKE "
                                        "'%uncertainty_1sigma%' AND evaluation_version = " +
                                        std::to_string(kEvaluationVersion)),
              2)
        << "the first records kept beside the new";
    const QcLimit limit = write.Limits("EDS-1")[0];
    EXPECT_EQ(limit.high, 110.0);
    EXPECT_FALSE(limit.mean.has_value()) << "a limit set by hand has no mean";
    EXPECT_EQ(StoreFreshEvaluations(write), 0) << "once";
}

}  // namespace
