// What a lab trusts a QC history for, tried through the program: only the detector's own NiOx
// spectra enter, each refusal says why; the reference stays put; limits can be set per
// quantity and one-sided; events mark a service; and a history the user cannot write can be
// read without leaving anything behind (tried as a user without the right, not as root).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <set>

#include "qc/QcTrend.h"
#include "tests/cli/QcProgramTest.h"
#include "tests/qc/QcTestFiles.h"

namespace {

using json = nlohmann::json;
using qctest::Week;
using qctest::WeekTime;
using ::testing::HasSubstr;
using testsupport::ProgramRun;
using testsupport::Quoted;
using testsupport::RunXrayUtils;

// Fixture whose helpers write spectra under fFolder with names by week (week<N>.msa, dead<N>.msa),
// so that list output and later commands can refer to the files by those names.
class XrayUtilsQcVerdictTest : public qctest::QcProgramTest {
  protected:
    // Writes a simulated NiOx spectrum for the given parameters, stamped with that week's
    // acquisition time; writing the same week again replaces the file.
    std::string Spectrum(int week, xray::NiOxSimulationParameters p) {
        return qctest::WriteSpectrum(fFolder + "/week" + std::to_string(week) + ".msa", p,
                                     WeekTime(week));
    }
    std::string Spectrum(int week) { return Spectrum(week, Week(week)); }

    // A 200 kV spectrum of the detector's channels with a flat background and no line: what a
    // dead detector gives. Every line-based evaluation of it fails.
    std::string DeadDetectorSpectrum(int week) {
        // Starts from a real week's file so the header, and with it the detector's conditions,
        // match the other entries; the spectrum is then recorded as a failing entry instead of
        // being refused.
        std::string text = qctest::ReadBytes(Spectrum(week));
        const size_t data = text.find("#SPECTRUM");
        // Keeps everything up to and including the newline that ends the #SPECTRUM line, dropping
        // all the original channels.
        std::string flat = text.substr(0, text.find('\n', data) + 1);
        // Every channel holds 100 counts, so no peak stands above the background anywhere.
        for (int i = 0; i < 2048; ++i)
            flat += "100\n";
        const std::string path = fFolder + "/dead" + std::to_string(week) + ".msa";
        // The end-of-data line makes the data section whole, so the file is not refused as cut
        // short.
        qctest::WriteBytes(path, flat + "#ENDOFDATA   : \n");
        return path;
    }

    // Applies `change` to the bytes of `from` and writes the result to fFolder/name, returning
    // that path; used to derive damaged variants of one good spectrum.
    std::string Copy(const std::string& from, const std::string& name,
                     const std::function<std::string(std::string)>& change) {
        const std::string path = fFolder + "/" + name;
        qctest::WriteBytes(path, change(qctest::ReadBytes(from)));
        return path;
    }
};

TEST_F(XrayUtilsQcVerdictTest, OnlyTheDetectorsOwnNiOxSpectraEnterAndEachRefusalSaysWhy) {
    const std::string good = Spectrum(1);
    // The first 3000 bytes keep the header but cut the channel list partway, which is the "values
    // end after" refusal.
    const std::string cut = Copy(good, "cut.msa", [](std::string t) { return t.substr(0, 3000); });
    // A valid header and 600 bytes of channels, then bytes of no meaning.
    const std::string noise = Copy(good, "noise.msa", [](std::string t) {
        // Offset just past the newline of the #SPECTRUM line, where the channel values begin.
        const size_t data = t.find('\n', t.find("#SPECTRUM")) + 1;
        std::string junk;
        for (int i = 1; i < 4000; ++i)
            junk += i % 31 == 0 ? '\n' : static_cast<char>('A' + (i * 7919) % 26);
        return t.substr(0, data + 600) + junk;
    });
    const std::string eels = Copy(good, "eels.msa", [](std::string t) {
        // 18 is the length of "#SIGNALTYPE  : EDS", so only that field is replaced and the rest of
        // the header is unchanged.
        return t.replace(t.find("#SIGNALTYPE  : EDS"), 18, "#SIGNALTYPE  : EELS");
    });
    const std::string loss = Copy(good, "loss.msa", [](std::string t) {
        // Adds an energy-loss axis label just before the data while the signal type stays EDS, so
        // this refusal comes from the axis alone.
        return t.insert(t.find("#SPECTRUM"), "#XLABEL      : Energy Loss\n");
    });
    // Week 2's parameters with only the beam voltage changed, so this file differs from the 200 kV
    // entries in its conditions and nothing else.
    xray::NiOxSimulationParameters sem = Week(2);
    sem.beamVoltage = 300.0;
    const std::string otherVoltage = Spectrum(2, sem);
    // A directory whose name looks like a spectrum file.
    std::filesystem::create_directory(fFolder + "/folder.msa");
    qctest::WriteBytes(fFolder + "/empty.msa", "");
    // The history is placed in folders that do not exist yet; the list below only works if add
    // created them.
    fDatabase = fFolder + "/new/folder/qc.sqlite";

    // The detector name is given with surrounding blanks, which must be trimmed (checked on the
    // first output line).
    const ProgramRun add =
        Qc("add --detector \" EDS-1 \" " + Quoted(good) + " " + Quoted(cut) + " " + Quoted(noise) +
           " " + Quoted(eels) + " " + Quoted(loss) + " " + Quoted(fFolder + "/folder.msa") + " " +
           Quoted(fFolder + "/empty.msa") + " " + Quoted(otherVoltage));
    // Status 1 reports the refusals, yet the good file is still recorded, as the list below shows.
    EXPECT_EQ(add.status, 1) << add.out << add.err;
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // that line.
    EXPECT_EQ(add.out.rfind("new detector EDS-1\n", 0), 0u) << "blanks trimmed: " << add.out;
    const std::pair<std::string, std::string> refusals[] = {
        {cut, "its channel values end after "},
        {noise, "hold something that is not a number"},
        {eels, "it is not an EDS spectrum (SIGNALTYPE EELS)"},
        {loss, "its energy axis is an energy loss (XLABEL Energy Loss)"},
        {fFolder + "/folder.msa", "is a folder, not a spectrum file"},
        {fFolder + "/empty.msa", "is empty"},
        {otherVoltage, "its beam voltage is 300 kV, the detector's entries have 200 kV"},
    };
    // Every refused file is named with the "not recorded" marker; `why` is printed only to tell
    // which case failed.
    for (const auto& [file, why] : refusals)
        EXPECT_THAT(add.out, HasSubstr(file + ": not recorded: ")) << why;
    // Each reason must appear somewhere in the output; this loop does not tie a reason to its
    // file.
    for (const auto& [file, why] : refusals)
        EXPECT_THAT(add.out, HasSubstr(why));
    // Only `good` entered the history.
    EXPECT_EQ(json::parse(Qc("list --detector EDS-1 --json").out).size(), 1u);

    // With --new-conditions the same 300 kV file is accepted as a change of conditions (status 0),
    // and the output asks for the limits to be set again.
    const ProgramRun change = Qc("add --detector EDS-1 --new-conditions " + Quoted(otherVoltage));
    EXPECT_EQ(change.status, 0) << change.out;
    EXPECT_THAT(change.out, HasSubstr("new conditions (its beam voltage is 300 kV"));
    EXPECT_THAT(change.out, HasSubstr("set the limits again"));
}

TEST_F(XrayUtilsQcVerdictTest, TheReferenceIsTheFirstPassingEntryAndStaysPut) {
    // The dead spectrum becomes entry 1: recorded with status 0 but marked as failing.
    const ProgramRun dead = Qc("add --detector EDS-1 " + Quoted(DeadDetectorSpectrum(1)));
    EXPECT_EQ(dead.status, 0) << "a failing NiOx spectrum is a finding, and recorded";
    EXPECT_THAT(dead.out, HasSubstr("; it stays out of baselines and cannot be the reference"));
    EXPECT_THAT(dead.out, ::testing::Not(HasSubstr("contamination reference")));
    // Making the failed entry 1 the reference is refused with status 1.
    EXPECT_EQ(Qc("reference --detector EDS-1 1").status, 1) << "a failed entry";

    // Week 3 is the first passing entry, so entry 2 becomes the reference; the acquisition time is
    // printed as WeekTime with ":00" seconds appended.
    const ProgramRun third = Qc("add --detector EDS-1 " + Quoted(Spectrum(3)));
    EXPECT_THAT(third.out, HasSubstr("entry 2 of detector EDS-1, acquired " + WeekTime(3) +
                                     ":00; it is the detector's contamination reference"));
    // Week 2 was acquired before week 3 but is added after it, and its output does not mention a
    // reference.
    const ProgramRun older = Qc("add --detector EDS-1 " + Quoted(Spectrum(2)));
    EXPECT_THAT(older.out, ::testing::Not(HasSubstr("reference")));

    // The list is in acquisition order, not id order: dead week 1 (id 1), week 2 (id 3), week 3
    // (id 2), so entries[2] is the week 3 reference.
    const json entries = json::parse(Qc("list --detector EDS-1 --json").out);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2]["id"], 2);
    EXPECT_EQ(entries[2]["reference"], true) << "an older spectrum added later does not move it";
    // The reference carries no contamination value of its own, while week 2 has an ice value
    // measured against it.
    EXPECT_TRUE(entries[2]["contamination"].is_null());
    EXPECT_TRUE(entries[1]["contamination"]["ice_nm"]["value"].is_number());
    EXPECT_THAT(Qc("list --detector EDS-1").out, HasSubstr("week3.msa  (reference)"));
}

TEST_F(XrayUtilsQcVerdictTest, LimitsPerQuantityOneSidedAndSinceAnEvent) {
    std::string files;
    for (int week = 1; week <= 6; ++week)
        files += " " + Quoted(Spectrum(week));
    // All six weeks are added in one call, becoming entries 1 to 6.
    ASSERT_EQ(Qc("add --detector EDS-1" + files).status, 0);

    // A vendor's tolerance is one-sided and has no mean: 130 eV at most, which the module's
    // 0.926 x Ni Ka width exceeds here.
    EXPECT_EQ(Qc("limits --detector EDS-1 --set detector_resolution.fwhm_mn_ka_ev=:130").status, 0);
    const ProgramRun check = Qc("check --detector EDS-1 --json");
    // Status 3 means a quantity is outside its limits; with no mean, sigmas_from_mean is null.
    EXPECT_EQ(check.status, 3);
    // The resolution is the only quantity with limits so far, so it is quantities[0].
    const json q = json::parse(check.out)["quantities"][0];
    EXPECT_EQ(q["quantity"], "detector_resolution.fwhm_mn_ka_ev");
    EXPECT_TRUE(q["low"].is_null());
    EXPECT_EQ(q["within"], false);
    EXPECT_TRUE(q["sigmas_from_mean"].is_null());

    // A baseline of one quantity leaves the others as they were.
    EXPECT_EQ(Qc("limits --detector EDS-1 --baseline 5 --quantity total_pb.value").status, 0);
    json limits = json::parse(Qc("limits --detector EDS-1 --json").out);
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_TRUE(limits[0]["source"].contains("set"));
    EXPECT_EQ(limits[1]["quantity"], "total_pb.value");
    EXPECT_EQ(limits[1]["source"]["baseline"]["entries"], (json{1, 2, 3, 4, 5}));

    // After a service, the resolution's limits from the entries since it.
    const ProgramRun event =
        Qc("event --detector EDS-1 --at " + WeekTime(2) + " --note \"window replaced\"");
    EXPECT_EQ(event.status, 0) << event.err;
    const json events = json::parse(Qc("events --detector EDS-1 --json").out);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["note"], "window replaced");
    // Limits from event 1 take the entries acquired from the event on, weeks 2 to 6 (week 2
    // included), and they replace the set upper bound of the resolution.
    EXPECT_EQ(Qc("limits --detector EDS-1 --from event:1 --quantity "
                 "detector_resolution.fwhm_mn_ka_ev")
                  .status,
              0);
    limits = json::parse(Qc("limits --detector EDS-1 --json").out);
    EXPECT_EQ(limits[0]["source"]["baseline"]["entries"], (json{2, 3, 4, 5, 6}));
    // With both limits now drawn from the data, every quantity is within and check exits 0.
    EXPECT_EQ(Qc("check --detector EDS-1").status, 0);
}

// Ice growing by 3 nm a week (12.9 nm per 30 days) after a baseline of six weeks: check tells
// the trend since the baseline and when at that rate the ice reaches its upper limit.
TEST_F(XrayUtilsQcVerdictTest, CheckTellsTheTrendAndWhenItReachesTheLimit) {
    std::string files;
    for (int week = 1; week <= 14; ++week) {
        // No ice for weeks 1 to 6, then 3 nm per week: 3 nm at week 7, up to 24 nm at week 14.
        xray::NiOxSimulationParameters p = Week(week, 130.0, week <= 6 ? 0.0 : 3.0 * (week - 6));
        // The same live time for all 14 spectra.
        p.liveTime = 1000.0;
        files += " " + Quoted(Spectrum(week, p));
    }
    ASSERT_EQ(Qc("add --detector EDS-1" + files).status, 0);
    // A baseline from entries 1 to 6 sets limits on every quantity, the ice among them.
    ASSERT_EQ(Qc("limits --detector EDS-1 --baseline 6").status, 0);
    const ProgramRun check = Qc("check --detector EDS-1 --json");
    const json checked = json::parse(check.out);
    json ice, pb;
    for (const json& q : checked["quantities"]) {
        if (q["quantity"] == "contamination.ice_nm")
            ice = q;
        if (q["quantity"] == "total_pb.value")
            pb = q;
    }
    ASSERT_TRUE(ice["trend_per_30_days"].is_number()) << check.out;
    const double trend = ice["trend_per_30_days"], error = ice["trend_error_per_30_days"];
    // 3 nm per 7 days gives 3 × 30 / 7 ≈ 12.86 nm per 30 days, which must lie within three
    // reported errors of the trend.
    EXPECT_NEAR(trend, 3.0 * 30 / 7, 3 * error);
    EXPECT_LT(error, 0.3 * trend);
    ASSERT_TRUE(ice["limit_reached_around"].is_string()) << ice.dump();
    const std::string reached = ice["limit_reached_around"];
    // The time strings compare in time order only while WeekTime keeps a fixed-width format.
    EXPECT_GT(reached, WeekTime(7)) << "after the baseline";
    EXPECT_LT(reached, WeekTime(26)) << "within the half year the growth needs";
    // With no drift in peak-to-background, no crossing date is predicted and the field is null.
    EXPECT_TRUE(pb["limit_reached_around"].is_null()) << "a steady detector's peak-to-background";

    const ProgramRun text = Qc("check --detector EDS-1");
    EXPECT_THAT(text.out, HasSubstr("Trends:\n  detector_resolution.fwhm_mn_ka_ev: "));
    // Uses the module's own ValueWithError formatting for the same numbers; the 8 entries are
    // weeks 7 to 14, after the 6-entry baseline.
    EXPECT_THAT(text.out,
                HasSubstr("  contamination.ice_nm: " + xrayutils::ValueWithError(trend, error) +
                          " nm per 30 days; upper limit reached around " + reached +
                          " (8 entries since the end of the baseline)\n"));
}

#ifndef _WIN32
// Runs the program as a user who cannot write the history: `nobody` when the test runs as
// root (who could write any file), else the test's own user with the file made read-only.
ProgramRun RunWithoutWriteRight(const std::string& arguments, const std::string& output) {
    const pid_t child = fork();
    if (child == 0) {
        // The child sends both its standard output and its standard error into one file, so `out`
        // holds both and `err` stays empty.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(out, 2);
        // The group is changed before the user, because after setuid the process can no longer
        // change its group; 126 marks a failed switch. The output file was opened before this,
        // while still root.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(126);
        // Runs through sh -c so the shell splits the quoted arguments, as for a user at a prompt.
        execl("/bin/sh", "sh", "-c", (std::string(XRAYUTILS_PATH) + " " + arguments).c_str(),
              static_cast<char*>(nullptr));
        // Reached only if execl failed.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 when the child did not exit normally, for example when it was killed by a signal.
    return ProgramRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, qctest::ReadBytes(output), ""};
}

// Names go into a set so the before and after listings compare regardless of order.
std::set<std::string> FolderListing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

TEST_F(XrayUtilsQcVerdictTest, AHistoryTheUserCannotWriteIsReadAndLeftAlone) {
    ASSERT_EQ(Qc("add --detector EDS-1 " + Quoted(Spectrum(1)) + " " + Quoted(Spectrum(2))).status,
              0);
    // The history on a share everyone may write into, the file itself the owner's alone.
    const std::string share = fFolder + "/share";
    std::filesystem::create_directory(share);
    std::filesystem::copy_file(fDatabase, share + "/qc.sqlite");
    // fFolder is opened to others so that the switched user can reach the share.
    chmod(fFolder.c_str(), 0755);
    // The share is writable by all, so a journal, log or shared-memory file could be created
    // there; the check at the end shows none was.
    chmod(share.c_str(), 0777);
    // Read-only even for its owner, so the test's own user also lacks the write right when not
    // root.
    chmod((share + "/qc.sqlite").c_str(), 0444);
    const std::set<std::string> before = FolderListing(share);
    const std::string db = "qc --db " + Quoted(share + "/qc.sqlite") + " ";
    // The output file lies outside the share so the run's own output does not change the share's
    // listing.
    const std::string out = share + "/../run.out";

    const ProgramRun list = RunWithoutWriteRight(db + "list --detector EDS-1", out);
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_THAT(list.out, HasSubstr("week2.msa"));
    const ProgramRun add =
        RunWithoutWriteRight(db + "add --detector EDS-1 " + Quoted(fFolder + "/week1.msa"), out);
    // The add is refused with status 1, reporting the file as read-only and not as damaged.
    EXPECT_EQ(add.status, 1);
    EXPECT_THAT(add.out, HasSubstr(share + "/qc.sqlite is read-only"));
    EXPECT_THAT(add.out, ::testing::Not(HasSubstr("damaged")));
    EXPECT_EQ(FolderListing(share), before) << "no journal, log or shared-memory file left";
}
#endif

}  // namespace
