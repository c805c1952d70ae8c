// niox --json/--csv and icec --json of the built xrayutils program, run as a user runs them:
// the records' keys and nulls, numbers against the module's report, failures beside
// successes, exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "niox/ReportFormat.h"
#include "tests/support/ProgramRun.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testsupport::ProgramRun;
using testsupport::Quoted;
using testsupport::RunXrayUtils;

// Bundled example spectra: a sample spectrum, and one that carries ice and carbon layers for the
// icec tests.
const std::string kSample = std::string(EXAMPLES_DIR) + "/NiOx-sample.msa";
const std::string kIceCarbon = std::string(EXAMPLES_DIR) + "/NiOx-sample-ice-carbon.msa";

// A 10 kV spectrum of a sample without nickel or molybdenum: the Bremsstrahlung alone, and
// no BEAMKV or TIME line.
std::string WriteBackgroundSpectrum() {
    const std::string path = testsupport::TestFile("-background.msa");
    std::ofstream file(path);
    // 1000 channels of 0.01 keV starting at 0, so channel i lies at i*0.01 keV. Channel 0 is
    // written as 0, because the formula below would divide by zero there.
    file << "#FORMAT      : EMSA/MAS Spectral Data File\n#VERSION     : 1.0\n"
            "#DATE        : 11-JUN-2024\n#NPOINTS     : 1000\n#NCOLUMNS    : 1\n"
            "#XPERCHAN    : 0.01\n#OFFSET      : 0.0\n#SIGNALTYPE  : EDS\n#LIVETIME  -s: 60\n"
            "#SPECTRUM    : Spectral Data Starts Here\n0\n";
    // The counts follow 20000*(10-E)/E, where E is the channel energy in keV, and fall to zero at
    // the 10 kV beam energy. Channel 1 (0.01 keV) gets 19980000, channel 500 (5 keV) gets 20000,
    // and channel 999 (9.99 keV) gets 20 after truncation.
    for (int i = 1; i < 1000; ++i)
        file << static_cast<int>(20000 * (10.0 - i * 0.01) / (i * 0.01)) << "\n";
    file << "#ENDOFDATA   : \n";
    return path;
}

// Every number of the JSON record prints as the module's report prints it.
TEST(XrayUtilsBatchTest, JsonNumbersRoundToTheReportsDigits) {
    // The same options are run twice: once for the printed report and once with --json. Each JSON
    // number is then looked up in the report.
    const ProgramRun report = RunXrayUtils("niox " + Quoted(kSample) + " --thickness 50");
    const ProgramRun run = RunXrayUtils("niox " + Quoted(kSample) + " --thickness 50 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const json record = json::parse(run.out).at(0);
    EXPECT_EQ(record["errors"], json::object());
    // Pairs each report label, written with its exact spacing, with the JSON block and key holding
    // the same figure and the number of decimals the report prints.
    struct Printed {
        const char* label;
        const char* block;
        const char* key;
        int decimals;
    };
    const Printed printed[] = {
        {"Peak height:    ", "energy_resolution", "peak_height_counts", 1},
        {"Peak position:  ", "energy_resolution", "peak_position_kev", 3},
        {"std deviation : ", "energy_resolution", "sigma_ev", 1},
        {"FWTM at NiKa:   ", "energy_resolution", "fwtm_ni_ka_ev", 1},
        {"FWHM at MnKa:  ", "energy_resolution", "fwhm_mn_ka_ev", 1},
        {"Net NiK peak:   ", "inverse_hole_count", "ni_k_net_counts", 1},
        {"Inverse hole-count: ", "inverse_hole_count", "value", 2},
        {"Error 2sigma(95%):  ", "inverse_hole_count", "error_2sigma", 2},
        {"Fiori P/B:         ", "fiori_pb", "value", 2},
        {"Total P/B:         ", "total_pb", "value", 2},
        {"Net Mo L peak:  ", "mo_kl_ratio", "mo_l_net_counts", 1},
        {"Mo K/L ratio:         ", "mo_kl_ratio", "value", 2},
        {"Collection angle:  ", "solid_angle_sr", "value", 4},
        {"Detector efficiency: ", "detector_efficiency", "value", 4},
        {"Normalized detector efficiency: ", "normalized_detector_efficiency", "value", 4},
        {"Error 3sigma(99%): ", "normalized_detector_efficiency", "error_3sigma", 4},
    };
    for (const Printed& p : printed) {
        const double value = record.at(p.block).at(p.key).get<double>();
        // The JSON value, passed through xray::Fixed with the report's number of decimals, must
        // appear directly after its label in the report text.
        EXPECT_THAT(report.out, HasSubstr(p.label + xray::Fixed(value, p.decimals)))
            << p.block << "." << p.key;
    }
}

TEST(XrayUtilsBatchTest, ABatchGoesOnPastUnreadableFilesAndFailedEvaluations) {
    const std::string background = WriteBackgroundSpectrum();
    // Three files: the good sample, a path that does not exist, and the line-free background
    // spectrum.
    const std::string files = Quoted(kSample) + " /no/such/spectrum.msa " + Quoted(background);
    const ProgramRun run = RunXrayUtils("niox " + files + " --json");
    // Status 1 because some files failed, yet all three records are still written, in argument
    // order.
    EXPECT_EQ(run.status, 1) << run.err;
    const json records = json::parse(run.out);
    ASSERT_EQ(records.size(), 3u);

    const json& good = records[0];
    EXPECT_EQ(good["name"], "NiOx-sample");
    EXPECT_EQ(good["spectrum"]["acquired"], "2026-01-01T12:00:00");
    // The solid angle block is absent here, because no --thickness was given.
    EXPECT_FALSE(good.contains("solid_angle_sr")) << "not selected without a thickness";
    EXPECT_EQ(good["errors"], json::object());

    // An unreadable file's record holds only the file, its name taken from the path's stem, and a
    // single error text. It has no errors object.
    EXPECT_EQ(records[1], (json{{"file", "/no/such/spectrum.msa"},
                                {"name", "spectrum"},
                                {"error",
                                 "Could not open the spectrum file "
                                 "\"/no/such/spectrum.msa\"."}}));

    // The background fails only some blocks. Each failed block is left out and its message goes
    // into errors under the block's key. Missing header values, such as BEAMKV and a TIME to go
    // with DATE, show as nulls.
    const json& bad = records[2];
    EXPECT_FALSE(bad.contains("energy_resolution"));
    EXPECT_THAT(bad["errors"]["energy_resolution"].get<std::string>(),
                HasSubstr("lies outside the fit window"));
    EXPECT_TRUE(bad["spectrum"]["beam_kv"].is_null()) << "the file has no BEAMKV";
    EXPECT_TRUE(bad["spectrum"]["acquired"].is_null()) << "a DATE without a TIME";
    EXPECT_EQ(bad["spectrum"]["live_time_s"], 60.0);
    EXPECT_FALSE(bad.contains("inverse_hole_count")) << "a ratio over no Mo K counts";
    EXPECT_EQ(bad["errors"]["inverse_hole_count"],
              "The net Mo K count, 0.0, is not positive: the spectrum gives no such line to "
              "measure.");
    EXPECT_FALSE(bad.contains("mo_kl_ratio"));

    // The CSV has a header row and then one row per file. The columns start with file, name and
    // error and end with errors.
    const ProgramRun csv = RunXrayUtils("niox " + files + " --csv");
    EXPECT_EQ(csv.status, 1);
    std::istringstream lines(csv.out);
    std::string header, row;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("file,name,error,spectrum.channels,spectrum.offset_kev,", 0), 0u)
        << header;
    EXPECT_THAT(header, HasSubstr(",energy_resolution.fwhm_mn_ka_ev,"));
    EXPECT_EQ(header.substr(header.rfind(',')), ",errors");
    std::vector<std::string> rows;
    while (std::getline(lines, row))
        rows.push_back(row);
    ASSERT_EQ(rows.size(), 3u);
    // The good row carries the same number text as the JSON's dump of that value.
    EXPECT_THAT(rows[0], HasSubstr("," + good["energy_resolution"]["fwhm_mn_ka_ev"].dump() + ","));
    // The error text is quoted, and its embedded quotes are doubled, as CSV requires.
    EXPECT_THAT(rows[1], HasSubstr(",\"Could not open the spectrum file \"\"/no/such/"));
    // The errors column joins each block's key with its message.
    EXPECT_THAT(rows[2], HasSubstr("energy_resolution: The Ni Ka line could not be measured"));

    // Status 2 marks usage errors: --json together with --csv, several files with neither, and
    // --efficiency with --json.
    EXPECT_EQ(RunXrayUtils("niox " + files + " --json --csv").status, 2);
    EXPECT_EQ(RunXrayUtils("niox " + files).status, 2) << "several files need --json or --csv";
    EXPECT_EQ(RunXrayUtils("niox " + Quoted(kSample) + " --json --efficiency").status, 2);
}

// A simulated detector of 125 eV whose lines sit 20 eV and 0.2 % above the file's
// calibration, at 10 % dead time; the background spectrum has no lines and no REALTIME.
TEST(XrayUtilsBatchTest, TheDetectorsOwnFiguresMeetTheTruthOfASimulatedSpectrum) {
    const std::string simulated = testsupport::TestFile("-shifted.msa");
    // Writes a simulated spectrum whose resolution, zero offset, gain error and dead time are all
    // known beforehand.
    ASSERT_EQ(RunXrayUtils("simulate-niox --doublets --live-time 1000 --resolution 125 "
                           "--zero-offset 20 --gain-error 0.2 --dead-time 10 -o " +
                           Quoted(simulated))
                  .status,
              0);
    const std::string background = WriteBackgroundSpectrum();
    const std::string files = Quoted(simulated) + " " + Quoted(background);
    // These options select only the detector's own blocks, which is why energy_resolution is
    // absent below.
    const std::string own = " --detector-resolution --energy-scale --count-rate";
    const ProgramRun run = RunXrayUtils("niox " + files + own + " --json");
    EXPECT_EQ(run.status, 1) << "the background has no lines";
    const json records = json::parse(run.out);
    const json& good = records.at(0);
    EXPECT_FALSE(good.contains("energy_resolution")) << "only what was asked for";
    // Allowed deviations from the simulated truth: 0.5 eV on the resolution, 2 eV on the offset,
    // 0.05 on the 0.2 % gain deviation, and 1e-6 on the 10 % dead time.
    EXPECT_NEAR(good["detector_resolution"]["fwhm_mn_ka_ev"].get<double>(), 125.0, 0.5);
    EXPECT_NEAR(good["energy_scale"]["zero_offset_ev"].get<double>(), 20.0, 2.0);
    EXPECT_NEAR(good["energy_scale"]["gain_deviation_percent"].get<double>(), 0.2, 0.05);
    const json& lines = good["energy_scale"]["lines"];
    // Four lines are measured; the second is Ni Ka, with its reference energy given in eV.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1]["line"], "Ni Ka");
    EXPECT_EQ(lines[1]["reference_ev"], 7478.15);
    EXPECT_NEAR(good["count_rate"]["dead_time_percent"].get<double>(), 10.0, 1e-6);

    const json& bad = records.at(1);
    // Without lines, the energy scale fails. Without a REALTIME, the real time and dead time are
    // null, yet the output count rate is still computed.
    EXPECT_THAT(bad["errors"]["energy_scale"].get<std::string>(), HasSubstr("two lines"));
    EXPECT_TRUE(bad["count_rate"]["real_time_s"].is_null());
    EXPECT_TRUE(bad["count_rate"]["dead_time_percent"].is_null());
    EXPECT_GT(bad["count_rate"]["output_count_rate_cps"].get<double>(), 0.0);

    const ProgramRun csv = RunXrayUtils("niox " + files + own + " --csv");
    EXPECT_THAT(csv.out, HasSubstr(",energy_scale.lines,"));
    // In the CSV, the list of lines sits in one cell as JSON text, with its quotes doubled.
    EXPECT_THAT(csv.out, HasSubstr("\"\"line\"\":\"\"Ni Ka\"\"")) << "the list as JSON text";

    // These options without --json or --csv are rejected with status 2.
    const ProgramRun report = RunXrayUtils("niox " + Quoted(simulated) + " --energy-scale");
    EXPECT_EQ(report.status, 2);
    EXPECT_THAT(report.err, HasSubstr("go with --json or --csv"));
}

TEST(XrayUtilsBatchTest, IceCJsonIsEachFileLessTheReference) {
    // The report run gives the two spectra in the opposite order from the JSON run. Its printed
    // ice and carbon thicknesses must match the first JSON record's values at one decimal.
    const ProgramRun report = RunXrayUtils("icec " + Quoted(kIceCarbon) + " " + Quoted(kSample));
    const ProgramRun run = RunXrayUtils("icec " + Quoted(kSample) + " " + Quoted(kIceCarbon) +
                                        " /no/such/spectrum.msa --json");
    EXPECT_EQ(run.status, 1);
    const json records = json::parse(run.out);
    // Two records: one for the ice-carbon file, which names the first path as its reference, and
    // one error record for the missing file. The first path gets no record of its own.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["reference"], kSample);
    const double ice = records[0]["ice_nm"]["value"].get<double>();
    EXPECT_GT(ice, 0.0) << "the file carries more ice than the reference";
    EXPECT_THAT(report.out, HasSubstr("Ice layer thickness: " + xray::Fixed(ice, 1) + " (nm)"));
    EXPECT_THAT(report.out, HasSubstr("Carbon layer thickness: " +
                                      xray::Fixed(records[0]["carbon_nm"]["value"], 1)));
    EXPECT_TRUE(records[1].contains("error"));
    // The same spectrum given twice is rejected with status 2.
    EXPECT_EQ(
        RunXrayUtils("icec " + Quoted(kSample) + " " + Quoted(kSample) + " " + Quoted(kIceCarbon))
            .status,
        2);
}

}  // namespace
