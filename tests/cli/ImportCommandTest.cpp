// `xrayutils import` run as a user runs it: what it prints, the CSV rows, and an EMSA/MAS
// file written with --emsa that imports back to the same image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/import/SpectrumFiles.h"

#include "tests/support/ProgramRun.h"

namespace {

using importtest::Header;
using importtest::SpectrumText;

using testsupport::ProgramRun;

// Reads the whole file byte for byte, without newline translation, so output files can be compared
// exactly.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ImportCommandTest : public ::testing::Test {
  protected:
    // Runs the built program with the given arguments and captures its outputs in stdout.txt and
    // stderr.txt in the fixture's folder.
    ProgramRun Run(const std::string& arguments) {
        const std::string out = fFiles.PathOf("stdout.txt");
        const std::string err = fFiles.PathOf("stderr.txt");
        return testsupport::RunProgram(std::string("\"") + XRAYUTILS_PATH + "\" " + arguments, out,
                                       err);
    }
    // Wraps a path in double quotes so it stays one argument on the command line.
    static std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

    importtest::SpectrumFolder fFiles;
};

// A seven-channel EDS header with 20 eV per channel starting at -100 eV, a date and a clock time,
// microscope and detector keywords, and live and real times. Two tests build spectra from it.
Header EdsHeader() {
    return {{"TITLE", "Round trip"}, {"DATE", "05-MAR-2011"}, {"TIME", "13:05:09"},
            {"OWNER", "B. User"},    {"NPOINTS", "7"},        {"NCOLUMNS", "1"},
            {"XUNITS", "eV"},        {"YUNITS", "counts"},    {"XPERCHAN", "20.0"},
            {"OFFSET", "-100.0"},    {"SIGNALTYPE", "EDS"},   {"CHOFFSET", "5"},
            {"OPERMODE", "SCIMG"},   {"BEAMKV-kV", "300"},    {"EMISSION-uA", "4.5"},
            {"PROBECUR-nA", "0.75"}, {"BEAMDIAM-nm", "1.5"},  {"MAGCAM", "20000"},
            {"XTILTSTGE", "10.5"},   {"YTILTSTGE", "-2"},     {"EDSDET", "SIWLS"},
            {"ELEVANGLE", "18"},     {"AZIMANGLE", "0"},      {"SOLIDANGLE", "0.12"},
            {"LIVETIME", "50"},      {"REALTIME", "61.5"},    {"TDEADLYR", "0.05"},
            {"TACTLYR", "3.5"},      {"TAUWIND", "0.002"},    {"THCWIND", "0.1"}};
}

TEST_F(ImportCommandTest, PrintsTheImageAndItsTagTree) {
    const std::string path = fFiles.Write(
        "grid.msa", SpectrumText(EdsHeader(), {"1.5", "2", "0.1", "4", "5", "6", "7"}));
    const ProgramRun run = Run("import " + Quoted(path));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The name is the file name without its extension. The eV calibration appears in keV: -100 eV
    // becomes origin -0.1 and 20 eV becomes scale 0.02.
    const std::string expectedStart =
        "Name: grid\nChannels: 7\nOrigin: -0.1\nScale: 0.02\nUnits: keV\nIntensity unit: Counts\n"
        "Tags:\n  Microscope Info:\n    Items:\n      [0]:\n        Data Type: 20\n"
        "        Label: Specimen\n        Tag path: Microscope Info:Specimen\n      [1]:\n";
    EXPECT_EQ(run.out.substr(0, expectedStart.size()), expectedStart);
    // 05-MAR-2011 becomes 3/5/2011, month first. The end time matches 13:05:09 plus the 61.5 s
    // REALTIME, which is 13:06:10.5, printed as 1:6:10 PM.
    const std::string edsStart =
        "\n  EDS:\n    Acquisition:\n      Channels: 7\n      Date: 3/5/2011\n"
        "      Dispersion (kV): 0.02\n      End time: 1:6:10 PM\n";
    EXPECT_NE(run.out.find(edsStart), std::string::npos) << run.out;
}

TEST_F(ImportCommandTest, CsvRowsHoldChannelEnergyAndValue) {
    const std::string path =
        fFiles.Write("s.msa", SpectrumText({{"NPOINTS", "3"}, {"XPERCHAN", "0.5"}, {"OFFSET", "1"}},
                                           {"0.1", "20", "300"}));
    const std::string csv = fFiles.PathOf("s.csv");
    const ProgramRun run = Run("import " + Quoted(path) + " --csv " + Quoted(csv));
    ASSERT_EQ(run.status, 0) << run.err;
    // Energy is OFFSET plus channel times XPERCHAN, giving 1, 1.5 and 2. The values appear as
    // written in the file.
    EXPECT_EQ(ReadAll(csv), "channel,energy,value\n0,1,0.1\n1,1.5,20\n2,2,300\n");
}

// The copy goes into its own folder under the same file name. The printed name comes from the file
// name, so the second import can print exactly the same text as the first.
TEST_F(ImportCommandTest, EmsaOutputImportsBackToTheSameImage) {
    const std::string first = fFiles.Write(
        "grid.msa", SpectrumText(EdsHeader(), {"1.5", "2", "0.1", "4", "5", "6", "7"}));
    const std::string copy = fFiles.PathOf("copy");
    std::filesystem::create_directory(copy);
    const std::string second = (std::filesystem::path(copy) / "grid.msa").string();
    const ProgramRun original = Run("import " + Quoted(first) + " --emsa " + Quoted(second));
    ASSERT_EQ(original.status, 0) << original.err;
    const ProgramRun again = Run("import " + Quoted(second));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, original.out) << "the same name, calibration, values and tags";
}

// Energy-loss spectra (widths in kV in the tags, eV in the calibration; the end time from
// the dwell or integration time, once past midnight; once without a named spectrometer),
// and files without a date or time.
TEST_F(ImportCommandTest, EnergyLossAndUndatedOutputImportsBackToTheSameTags) {
    // Four headers. The first is ELS with a serial detector, a time of 23:50:00 and a 1830.5 ms
    // dwell time. The second is ELS with a parallel detector, a date, a time and an integration
    // time. The third is ELS with no detector, date or time. The last is EDS with a REALTIME of
    // 7200 s and no date or time.
    const Header files[] = {
        {{"TIME", "23:50:00"},
         {"NPOINTS", "4"},
         {"NCOLUMNS", "1"},
         {"XUNITS", "eV"},
         {"XPERCHAN", "3.1"},
         {"OFFSET", "-10"},
         {"SIGNALTYPE", "ELS"},
         {"ELSDET", "SERIAL"},
         {"DWELLTIME-ms", "1830.5"}},
        {{"DATE", "01-FEB-2020"},
         {"TIME", "08:00:00"},
         {"NPOINTS", "4"},
         {"NCOLUMNS", "1"},
         {"XPERCHAN", "0.0005"},
         {"SIGNALTYPE", "ELS"},
         {"ELSDET", "PARALL"},
         {"INTEGTIME-ms", "12"}},
        {{"NPOINTS", "4"}, {"NCOLUMNS", "1"}, {"XPERCHAN", "0.25"}, {"SIGNALTYPE", "ELS"}},
        {{"NPOINTS", "4"},
         {"NCOLUMNS", "1"},
         {"XPERCHAN", "10"},
         {"SIGNALTYPE", "EDS"},
         {"REALTIME", "7200"}}};
    const std::string copy = fFiles.PathOf("copy");
    std::filesystem::create_directory(copy);
    for (const Header& header : files) {
        // Each pass writes s.msa again, and the copy keeps that name, so the name line matches
        // between the two imports.
        const std::string first = fFiles.Write("s.msa", SpectrumText(header, {"1", "2", "3", "4"}));
        const std::string second = (std::filesystem::path(copy) / "s.msa").string();
        const ProgramRun original = Run("import " + Quoted(first) + " --emsa " + Quoted(second));
        ASSERT_EQ(original.status, 0) << original.err;
        const ProgramRun again = Run("import " + Quoted(second));
        ASSERT_EQ(again.status, 0) << again.err;
        // On a mismatch, the message shows the EMSA file that was written so its header can be
        // inspected.
        EXPECT_EQ(again.out, original.out) << ReadAll(second);
    }
}

TEST_F(ImportCommandTest, EmsaOutputKeepsFourByteValuesAndAnEmptyIntensityUnit) {
    // The values include long, tiny, large and extreme magnitudes. XUNITS is mm and there is no
    // YUNITS.
    const std::string first = fFiles.Write(
        "odd.msa", SpectrumText({{"NPOINTS", "6"},
                                 {"NCOLUMNS", "1"},
                                 {"XPERCHAN", "2.5"},
                                 {"OFFSET", "-7.25"},
                                 {"XUNITS", "mm"}},
                                {"3.14159265358979", "-1e-7", "123456.789", "0", "1e30", "2"}));
    const std::string second = fFiles.PathOf("odd2.msa");
    const std::string csv1 = fFiles.PathOf("odd.csv");
    const std::string csv2 = fFiles.PathOf("odd2.csv");
    // A single run writes both the EMSA copy and the CSV of the first file. The CSV of the
    // reimported copy must then equal it byte for byte.
    ASSERT_EQ(
        Run("import " + Quoted(first) + " --emsa " + Quoted(second) + " --csv " + Quoted(csv1))
            .status,
        0);
    const ProgramRun again = Run("import " + Quoted(second) + " --csv " + Quoted(csv2));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadAll(csv2), ReadAll(csv1)) << "energies and values";
    // With no YUNITS, the intensity unit line is left empty rather than filled with a default.
    EXPECT_NE(again.out.find("\nUnits: mm\nIntensity unit: \n"), std::string::npos) << again.out;
}

TEST_F(ImportCommandTest, UnopenableFileShowsTheResultsLineAndTheHostsError) {
    const std::string path = fFiles.PathOf("missing.msa");
    // A missing file gives status 1 and nothing on standard output. Standard error starts with the
    // Results window's FAIL line and later holds the host error that names CreateReal1DImage.
    const ProgramRun run = Run("import " + Quoted(path));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string resultsLine = "FAIL : Unable to open " + path + "!\n";
    EXPECT_EQ(run.err.substr(0, resultsLine.size()), resultsLine);
    EXPECT_NE(run.err.find("xrayutils: CreateReal1DImage"), std::string::npos) << run.err;
}

}  // namespace
