// The qc commands of the built xrayutils program, run as a user runs them: a history from
// adding to the alarm, the records of list, bad input named in its message, damaged
// databases left as they were, the default database path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "qc/QcHistory.h"
#include "qc/Sqlite.h"
#include "tests/cli/QcProgramTest.h"
#include "tests/qc/QcTestFiles.h"

namespace {

using nlohmann::json;
using qctest::Week;
using qctest::WeekTime;
using ::testing::HasSubstr;
using testsupport::ProgramRun;
using testsupport::Quoted;
using testsupport::RunXrayUtils;

// Fixture with helpers that write simulated weekly spectra into the test's folder.
class XrayUtilsQcTest : public qctest::QcProgramTest {
  protected:
    // Weekly spectra of weeks `first` to `last` at the resolution given, as one argument text.
    std::string Weeks(int first, int last, double resolution = 130.0) {
        std::string files;
        for (int week = first; week <= last; ++week)
            files += " " + Quoted(Spectrum(week, resolution));
        return files;
    }

    std::string Spectrum(int week, double resolution = 130.0) {
        // One file per week: a second call for the same week overwrites the same path, with that
        // week's acquisition time from WeekTime.
        const std::string path = fFolder + "/week" + std::to_string(week) + ".msa";
        return qctest::WriteSpectrum(path, Week(week, resolution), WeekTime(week));
    }
};

// Searches the limit array for the quantity and throws when it is absent, so the test fails naming
// the quantity instead of reading a null.
const json& LimitOf(const json& limits, const std::string& quantity) {
    for (const json& limit : limits)
        if (limit["quantity"] == quantity)
            return limit;
    throw std::runtime_error("no limit of " + quantity);
}

// The same search over the quantities of a check record.
const json& QuantityOf(const json& check, const std::string& quantity) {
    for (const json& q : check["quantities"])
        if (q["quantity"] == quantity)
            return q;
    throw std::runtime_error("no " + quantity);
}

TEST_F(XrayUtilsQcTest, AHistoryRaisesTheAlarmWhenTheResolutionDrifts) {
    // Entries are numbered 1 to 6 in the order of the files, and the first entry of a new detector
    // becomes its contamination reference.
    const ProgramRun add = Qc("add --detector EDS-1" + Weeks(1, 6));
    ASSERT_EQ(add.status, 0) << add.out << add.err;
    EXPECT_EQ(add.out.rfind("new detector EDS-1\n", 0), 0u) << add.out;
    EXPECT_THAT(add.out, HasSubstr("week1.msa: entry 1 of detector EDS-1, acquired "
                                   "2026-01-05T09:00:00; it is the detector's contamination "
                                   "reference\n"));
    EXPECT_THAT(add.out, HasSubstr("week6.msa: entry 6 of detector EDS-1, acquired "
                                   "2026-02-09T09:00:00\n"));

    // A baseline of 5 takes entries 1 to 5; every tracked quantity gets a limit except the solid
    // angle, which has no values without a thickness.
    const ProgramRun limits = Qc("limits --detector EDS-1 --baseline 5 --json");
    ASSERT_EQ(limits.status, 0) << limits.err;
    const json set = json::parse(limits.out);
    ASSERT_EQ(set.size(), xrayutils::QcTrackedQuantities().size() - 1)
        << "every quantity but the solid angle";
    EXPECT_EQ(set[0]["quantity"], "detector_resolution.fwhm_mn_ka_ev");
    EXPECT_EQ(set[0]["source"]["baseline"]["entries"], (json{1, 2, 3, 4, 5}));
    EXPECT_NEAR(set[0]["mean"].get<double>(), 130.0, 1.0)
        << "the doublet fit reads the simulated detector's own width";
    // The low limit is the baseline mean less three standard deviations.
    EXPECT_DOUBLE_EQ(set[0]["low"].get<double>(),
                     set[0]["mean"].get<double>() - 3 * set[0]["s"].get<double>());

    // check looks at the latest entry, 6 here, which lies within the limits, so the status is 0.
    const ProgramRun quiet = Qc("check --detector EDS-1 --json");
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(json::parse(quiet.out)["entry"], 6);

    // The detector's resolution has worsened by 8 eV.
    ASSERT_EQ(Qc("add --detector EDS-1 " + Quoted(Spectrum(7, 138.0))).status, 0);
    const ProgramRun alarm = Qc("check --detector EDS-1 --json");
    // An entry outside its limits gives status 3, kept apart from 1 for failures and 2 for usage
    // errors.
    EXPECT_EQ(alarm.status, 3) << alarm.out;
    const json check = json::parse(alarm.out);
    EXPECT_EQ(check["entry"], 7);
    EXPECT_EQ(check["acquired"], "2026-02-16T09:00:00");
    EXPECT_EQ(check["within_limits"], false);
    const json& resolution = QuantityOf(check, "detector_resolution.fwhm_mn_ka_ev");
    EXPECT_EQ(resolution["within"], false);
    EXPECT_GT(resolution["sigmas_from_mean"].get<double>(), 3.0);
    EXPECT_NEAR(resolution["value"].get<double>(), 138.0, 2.0);
    // A quantity with no limit gives a null "within" in JSON and "unchecked: no limits" in text,
    // and does not by itself raise the alarm.
    EXPECT_TRUE(QuantityOf(check, "solid_angle_sr.value")["within"].is_null()) << "unchecked";

    const ProgramRun text = Qc("check --detector EDS-1");
    EXPECT_EQ(text.status, 3);
    EXPECT_THAT(text.out, HasSubstr("Entry 7 of detector EDS-1, acquired 2026-02-16T09:00:00: "
                                    "OUTSIDE the control limits\n"));
    EXPECT_THAT(text.out, HasSubstr("unchecked: no limits"));

    // --all checks every entry: seven records, and status 3 because one of them is outside.
    const ProgramRun all = Qc("check --detector EDS-1 --all --json");
    EXPECT_EQ(all.status, 3);
    EXPECT_EQ(json::parse(all.out).size(), 7u);

    // Culled, the drifted entry leaves the checks; taken back, it raises the alarm again.
    EXPECT_EQ(Qc("cull 7").status, 0);
    EXPECT_EQ(Qc("check --detector EDS-1").status, 0);
    EXPECT_THAT(Qc("list --detector EDS-1").out, HasSubstr("week7.msa  (culled)"));
    EXPECT_EQ(Qc("cull 7 --undo").status, 0);
    EXPECT_EQ(Qc("check --detector EDS-1").status, 3);
}

// Every key of `niox --json`, unchanged, with the history's own keys around them.
TEST_F(XrayUtilsQcTest, ListGivesTheNiOxRecordsWithTheHistorysKeys) {
    const std::string files = Weeks(1, 2);
    // The same thickness goes to add and to niox, so both evaluate the files in the same way and
    // their records can be compared.
    ASSERT_EQ(Qc("add --detector EDS-1 --thickness 50 --note \"new window\"" + files).status, 0);
    const ProgramRun niox = RunXrayUtils("niox --thickness 50 --json" + files);
    ASSERT_EQ(niox.status, 0) << niox.err;
    const json records = json::parse(niox.out);

    const ProgramRun list = Qc("list --detector EDS-1 --json");
    ASSERT_EQ(list.status, 0) << list.err;
    const json entries = json::parse(list.out);
    ASSERT_EQ(entries.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        // Each listed record is niox's record with the history's keys added; after those keys are
        // erased it must equal niox's JSON for the same file.
        json record = entries[k];
        EXPECT_EQ(record["id"], k + 1);
        EXPECT_EQ(record["detector"], "EDS-1");
        EXPECT_EQ(record["acquired"], WeekTime(static_cast<int>(k) + 1) + ":00");
        EXPECT_EQ(record["culled"], false);
        EXPECT_EQ(record["note"], "new window");
        EXPECT_EQ(record["program_version"], "0.14");
        // Only the first entry is the reference.
        EXPECT_EQ(record["reference"], k == 0);
        for (const char* key : {"id", "detector", "acquired", "culled", "reference", "note",
                                "recorded", "program_version", "contamination"})
            record.erase(key);
        EXPECT_EQ(record, records[k]);
    }
    EXPECT_TRUE(entries[0]["contamination"].is_null()) << "the reference";
    const json& ice = entries[1]["contamination"]["ice_nm"];
    // Both weeks are simulated alike, so the second entry's ice layer against the reference must
    // be zero within three standard errors.
    EXPECT_NEAR(ice["value"].get<double>(), 0.0, 3 * ice["error_1sigma"].get<double>());
    EXPECT_TRUE(entries[1]["contamination"]["carbon_nm"]["error_3sigma"].is_number());

    const ProgramRun csv = Qc("list --detector EDS-1 --csv");
    ASSERT_EQ(csv.status, 0);
    // The first 62 characters of the CSV header: the history's columns come first, then niox's
    // keys, with nested keys joined by dots.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')).substr(0, 62),
              "id,detector,acquired,culled,reference,note,file,name,error,spe");
    EXPECT_THAT(csv.out,
                HasSubstr(",contamination.ice_nm.value,contamination.ice_nm.error_1sigma,"));
    EXPECT_THAT(csv.out, HasSubstr("\n1,EDS-1,2026-01-05T09:00:00,false,true,new window,"));
    // Three newlines: the header and one row per entry.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3);

    const ProgramRun text = Qc("list --detector EDS-1");
    EXPECT_THAT(text.out, HasSubstr("1     2026-01-05T09:00:00  "));
    EXPECT_THAT(text.out, HasSubstr("ref      ref"));

    const ProgramRun detectors = Qc("detectors");
    EXPECT_THAT(detectors.out, HasSubstr("EDS-1               2        2026-01-05T09:00:00  "
                                         "2026-01-12T09:00:00  1\n"));
}

TEST_F(XrayUtilsQcTest, AddRecordsWhatItCanAndSaysWhatItCouldNot) {
    const std::string good = Spectrum(1);
    // A copy of week 2 without its DATE and TIME lines; each erase runs from the keyword through
    // its newline.
    std::string text = qctest::ReadBytes(Spectrum(2));
    for (const char* keyword : {"#DATE", "#TIME"}) {
        const size_t at = text.find(keyword);
        text.erase(at, text.find('\n', at) + 1 - at);
    }
    const std::string undated = fFolder + "/undated.msa";
    qctest::WriteBytes(undated, text);
    const std::string missing = fFolder + "/missing.msa";

    const ProgramRun add =
        Qc("add --detector EDS-1 " + Quoted(good) + " " + Quoted(missing) + " " + Quoted(undated));
    // Status 1 because two files were not recorded, but the readable file is still recorded, and
    // every file gets its own line on stdout.
    EXPECT_EQ(add.status, 1);
    EXPECT_THAT(add.out, HasSubstr(good + ": entry 1 of detector EDS-1"));
    EXPECT_THAT(add.out, HasSubstr(missing + ": not recorded: Could not open the spectrum file \"" +
                                   missing + "\".\n"));
    EXPECT_THAT(add.out, HasSubstr(undated + ": not recorded: the file has no acquisition time "
                                             "(DATE and TIME); give it with --acquired\n"));

    // --acquired supplies the missing time; the recorded time has the seconds added.
    const ProgramRun dated =
        Qc("add --detector EDS-1 --acquired 2026-02-01T10:30 " + Quoted(undated));
    EXPECT_EQ(dated.status, 0) << dated.out;
    EXPECT_THAT(dated.out, HasSubstr("entry 2 of detector EDS-1, acquired 2026-02-01T10:30:00"));
    // Adding the same file again is reported as already recorded, with status 0 and no new entry,
    // so the count stays 2.
    const ProgramRun again = Qc("add --detector EDS-1 " + Quoted(good));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, good + ": already recorded as entry 1 of detector EDS-1\n");
    EXPECT_EQ(json::parse(Qc("list --detector EDS-1 --json").out).size(), 2u);

    // One --acquired cannot serve several files: usage status 2.
    EXPECT_EQ(
        Qc("add --detector EDS-1 --acquired 2026-02-01 " + Quoted(good) + " " + Quoted(undated))
            .status,
        2)
        << "one --acquired for several files";
    const ProgramRun badTime = Qc("add --detector EDS-1 --acquired 1.2.2026 " + Quoted(undated));
    EXPECT_EQ(badTime.status, 2);
    EXPECT_THAT(badTime.err, HasSubstr("not \"1.2.2026\""));
    // A missing --detector is a usage error too.
    EXPECT_EQ(Qc("add " + Quoted(good)).status, 2) << "no detector";
}

TEST_F(XrayUtilsQcTest, UnknownNamesAndMissingLimitsFailWithTheirNames) {
    ASSERT_EQ(Qc("add --detector EDS-1" + Weeks(1, 2)).status, 0);
    // Runs a qc command and checks its status and a part of its stderr; unknown names and missing
    // data fail with 1, malformed options with 2.
    const auto expectFailure = [this](const std::string& arguments, int status,
                                      const std::string& message) {
        const ProgramRun run = Qc(arguments);
        EXPECT_EQ(run.status, status) << arguments;
        EXPECT_THAT(run.err, HasSubstr(message)) << arguments;
    };
    expectFailure("list --detector EDS-9", 1,
                  "xrayutils: no detector called \"EDS-9\" in " + fDatabase + " (it has EDS-1)");
    expectFailure("check --detector EDS-9", 1, "no detector called \"EDS-9\"");
    expectFailure("limits --detector EDS-9 --baseline 5", 1, "no detector called \"EDS-9\"");
    expectFailure("limits --detector EDS-9 --set total_pb.value=1:2", 1, "no detector called");
    expectFailure("reference --detector EDS-1 99", 1, "no entry 99 in " + fDatabase);
    expectFailure("cull 99", 1, "no entry 99 in " + fDatabase);
    expectFailure("limits --detector EDS-1 --set fwhm=120:136", 1,
                  "unknown quantity \"fwhm\"; the tracked quantities are "
                  "detector_resolution.fwhm_mn_ka_ev, ");
    expectFailure("limits --detector EDS-1 --set total_pb.value=high", 2,
                  "--set takes QUANTITY=LOW:HIGH, QUANTITY=:HIGH or QUANTITY=LOW:, not "
                  "\"total_pb.value=high\"");
    expectFailure("limits --detector EDS-1 --set total_pb.value=9:1", 1, "LOW below HIGH");
    expectFailure("limits --detector EDS-1 --baseline 3", 2, "--baseline needs at least 5");
    // Only two entries exist, fewer than the five a baseline of 5 needs.
    expectFailure("limits --detector EDS-1 --baseline 5", 1,
                  "detector EDS-1 has 2 entries that are not culled and whose evaluations passed; "
                  "a baseline of 5 needs 5");
    expectFailure("limits --detector EDS-1 --from 2026-02-01 --to 2026-01-01", 2, "lies after");
    expectFailure("limits --detector EDS-1 --to 2026-01-01", 2, "--from");
    expectFailure("limits --detector EDS-1 --from event:3", 1, "detector EDS-1 has no event 3");
    expectFailure("limits --detector EDS-1 --quantity total_pb.value", 2,
                  "--quantity goes with --baseline or --from");
    expectFailure("check --detector EDS-1", 1,
                  "detector EDS-1 has no control limits; set them from a baseline with "
                  "\"xrayutils qc limits --detector EDS-1 --baseline N\"");
    // None of the failed commands set any limit, so the list is still an empty JSON array.
    EXPECT_EQ(Qc("limits --detector EDS-1 --json").out, "[]\n") << "nothing was set";
}

TEST_F(XrayUtilsQcTest, TheLatestLimitsOfEachQuantityWin) {
    ASSERT_EQ(Qc("add --detector EDS-1" + Weeks(1, 7)).status, 0);
    // Weeks 2 to 6 by date; a day given alone counts to its end.
    const ProgramRun range = Qc("limits --detector EDS-1 --from 2026-01-12 --to 2026-02-09");
    // The solid angle has no values, so its limits are left as they were and the run still
    // succeeds.
    ASSERT_EQ(range.status, 0) << range.err;
    EXPECT_THAT(range.out,
                HasSubstr("The baseline has fewer than 2 values of solid_angle_sr.value; their "
                          "limits are left as they were.\n"));
    EXPECT_THAT(range.out, HasSubstr("Baseline: from 2026-01-12 to 2026-02-09 (5 entries, "
                                     "2026-01-12T09:00:00 to 2026-02-09T09:00:00)"));

    const ProgramRun set =
        Qc("limits --detector EDS-1 --set detector_resolution.fwhm_mn_ka_ev=120:136 --set "
           "solid_angle_sr.value=0.1:0.14 --json");
    ASSERT_EQ(set.status, 0) << set.err;
    const json limits = json::parse(set.out);
    ASSERT_EQ(limits.size(), xrayutils::QcTrackedQuantities().size());
    EXPECT_EQ(limits[0]["quantity"], "detector_resolution.fwhm_mn_ka_ev");
    EXPECT_EQ(limits[0]["low"], 120.0);
    EXPECT_EQ(limits[0]["high"], 136.0);
    EXPECT_TRUE(limits[0]["mean"].is_null()) << "set by hand: no mean";
    EXPECT_TRUE(limits[0]["s"].is_null());
    EXPECT_TRUE(limits[0]["source"]["set"].is_string());
    // The second quantity keeps its limits from the weeks 2 to 6 baseline, since only the
    // resolution was set by hand.
    EXPECT_EQ(limits[1]["source"]["baseline"]["entries"], (json{2, 3, 4, 5, 6}));
    EXPECT_TRUE(LimitOf(limits, "solid_angle_sr.value")["source"].contains("set"));

    // A baseline of 5 again, now entries 1 to 5, replaces the limits of the quantities it covers,
    // while the hand-set solid-angle limit stays.
    const json again = json::parse(Qc("limits --detector EDS-1 --baseline 5 --json").out);
    EXPECT_TRUE(again[0]["source"].contains("baseline"))
        << "a new baseline replaces what it covers";
    EXPECT_TRUE(LimitOf(again, "solid_angle_sr.value")["source"].contains("set"))
        << "and leaves the rest";
    EXPECT_NE(again[1]["mean"], limits[1]["mean"]) << "weeks 1 to 5, not 2 to 6";
}

TEST_F(XrayUtilsQcTest, DamagedDatabasesAreLeftAsTheyWere) {
    const std::string good = Spectrum(1);
    // Text in place of the database: add fails with status 1.
    qctest::WriteBytes(fDatabase, "not a database at all\n");
    ASSERT_EQ(Qc("add --detector EDS-1 " + Quoted(good)).status, 1);

    ASSERT_EQ(RunXrayUtils("qc --db " + Quoted(fFolder + "/newer.sqlite") + " add --detector D " +
                           Quoted(good))
                  .status,
              0);
    {
        // A valid database made by the program, then given a user_version of 5; the scope closes
        // it before the program opens it again.
        xrayutils::SqliteDatabase newer(fFolder + "/newer.sqlite",
                                        xrayutils::SqliteDatabase::Mode::kReadWrite);
        newer.Execute("PRAGMA user_version = 5");
    }
    // For both damaged files, every command, writing ones included, must fail with status 1, name
    // the path, say it is left unchanged and leave its bytes identical.
    for (const std::string& path : {fDatabase, fFolder + "/newer.sqlite"}) {
        const std::string bytes = qctest::ReadBytes(path);
        for (const std::string& command :
             {"add --detector EDS-1 " + Quoted(good), std::string("detectors"),
              std::string("list --detector D"), std::string("cull 1"),
              std::string("limits --detector D --set total_pb.value=1:2")}) {
            const ProgramRun run = RunXrayUtils("qc --db " + Quoted(path) + " " + command);
            EXPECT_EQ(run.status, 1) << command;
            EXPECT_THAT(run.err, HasSubstr(path + " is ")) << command;
            EXPECT_THAT(run.err, HasSubstr("; it is left unchanged\n")) << command;
            EXPECT_TRUE(qctest::ReadBytes(path) == bytes) << command << " changed " << path;
        }
    }
    EXPECT_THAT(Qc("detectors").err,
                HasSubstr("is not a QC database: it is not an SQLite database"));
}

TEST_F(XrayUtilsQcTest, TheDefaultDatabaseIsMadeWithItsFolder) {
    const std::string data = fFolder + "/data";
    // The environment assignments come before the program on the command line, so the shell sets
    // them for this one run only.
    const auto run = [&](const std::string& environment, const std::string& arguments) {
        return testsupport::RunProgram(
            environment + " " + Quoted(XRAYUTILS_PATH) + " qc " + arguments,
            testsupport::TestFile(".out"), testsupport::TestFile(".err"));
    };
    // Listing detectors without a database succeeds and creates no folder.
    const ProgramRun read = run("XDG_DATA_HOME=" + Quoted(data), "detectors");
    EXPECT_EQ(read.status, 0);
    EXPECT_FALSE(std::filesystem::exists(data)) << "reading makes nothing";
    const ProgramRun add =
        run("XDG_DATA_HOME=" + Quoted(data), "add --detector EDS-1 " + Quoted(Spectrum(1)));
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/xrayutils/qc.sqlite"));

    // An empty XDG_DATA_HOME makes the program fall back to HOME/.local/share.
    const ProgramRun home = run("XDG_DATA_HOME= HOME=" + Quoted(fFolder + "/home"),
                                "add --detector EDS-1 " + Quoted(Spectrum(1)));
    ASSERT_EQ(home.status, 0) << home.err;
    EXPECT_TRUE(
        std::filesystem::is_regular_file(fFolder + "/home/.local/share/xrayutils/qc.sqlite"));
}

TEST_F(XrayUtilsQcTest, EveryQcCommandAnswersHelp) {
    const ProgramRun qc = RunXrayUtils("qc --help");
    EXPECT_EQ(qc.status, 0);
    // qc --help lists each command on an indented line, and each command answers its own --help
    // with status 0 and its usage line.
    for (const char* command :
         {"add", "list", "detectors", "reference", "cull", "limits", "check"}) {
        EXPECT_THAT(qc.out, HasSubstr("\n  " + std::string(command) + " ")) << command;
        const ProgramRun help = RunXrayUtils("qc " + std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_THAT(help.out, HasSubstr("Usage: xrayutils qc " + std::string(command)));
    }
    EXPECT_THAT(RunXrayUtils("--help").out, HasSubstr("\n  qc "));
    // qc without a command is a usage error, status 2.
    EXPECT_EQ(RunXrayUtils("qc").status, 2) << "no qc command";
}

}  // namespace
