// The built xrayutils program, run as a user runs it: exit status, standard output and
// standard error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/ProgramRun.h"

namespace {

using ::testing::HasSubstr;
using testsupport::ProgramRun;
using testsupport::RunXrayUtils;

using testsupport::TestFile;

// True when `part` occurs anywhere in `text`.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Checks the exact version line on stdout and an empty stderr.
TEST(XrayUtilsTest, VersionPrintsTheModulesVersionText) {
    const ProgramRun run = RunXrayUtils("version");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0.14\n");
    EXPECT_EQ(run.err, "");
}

TEST(XrayUtilsTest, AModuleNamedOnTheCommandLineIsLoaded) {
    // The module path comes from the build and is quoted, so a path with spaces stays one
    // argument.
    const ProgramRun run =
        RunXrayUtils(std::string("--module \"") + ZORXRAYUTILS_MODULE_PATH + "\" version");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0.14\n");

    // A module that cannot be loaded gives status 1 and nothing on stdout, with the path named on
    // stderr.
    const ProgramRun missing = RunXrayUtils("--module /no/such/libModule.so version");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(Contains(missing.err, "/no/such/libModule.so")) << missing.err;
}

#ifdef _WIN32
// On Windows the text is handed to the shell even though no such file exists, and the program
// still exits 0 and prints nothing.
TEST(XrayUtilsTest, OpenHandsTheTextOnAndPrintsNothing) {
    const ProgramRun run = RunXrayUtils("open /no/such/folder/spectrum.msa");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}
#else
// The desktop shell is xdg-open, here a stand-in first on PATH that writes down what it was
// given: the real one, where installed, prints its own complaints at some later moment.
TEST(XrayUtilsTest, OpenHandsTheTextOnAndPrintsNothing) {
    const std::string folder = TestFile(".bin");
    const std::string opened = TestFile(".opened");
    std::filesystem::create_directories(folder);
    std::filesystem::remove(opened);
    {
        // The script writes its argument to a .part file and then renames it, so once `opened`
        // exists it holds the whole text.
        std::ofstream script(folder + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << opened << ".part\" && mv \"" << opened
               << ".part\" \"" << opened << "\"\n";
    }
    // owner_all includes the execute bit the script needs.
    std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
    // PATH may be unset; an empty string is kept so it can be restored.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // Changes the whole test process's PATH, so it is restored right after the single run.
    setenv("PATH", (folder + ":" + path).c_str(), 1);
    // The single quotes make the path with a space reach xdg-open as one argument.
    const ProgramRun run = RunXrayUtils("open '/no/such/folder/spectrum 1.msa'");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    // The shell is started, not waited for.
    for (int k = 0; k < 400 && !std::filesystem::exists(opened); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // If the file never appeared, the stream fails, the text is empty and the check below fails
    // instead of hanging.
    std::ifstream file(opened);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "/no/such/folder/spectrum 1.msa");
}
#endif

TEST(XrayUtilsTest, HelpListsTheCommandsAndDescribesOne) {
    const ProgramRun usage = RunXrayUtils("--help");
    EXPECT_EQ(usage.status, 0);
    EXPECT_THAT(usage.out, HasSubstr("Usage: xrayutils [OPTIONS] [COMMAND]"));
    EXPECT_THAT(usage.out, HasSubstr("\nCommands:\n  version "));
    EXPECT_THAT(usage.out, HasSubstr("\n  niox "));
    // The help command and -h must print exactly the same text as --help.
    EXPECT_EQ(RunXrayUtils("help").out, usage.out);
    EXPECT_EQ(RunXrayUtils("-h").out, usage.out);

    const ProgramRun open = RunXrayUtils("help open");
    EXPECT_EQ(open.status, 0);
    EXPECT_THAT(open.out, HasSubstr("Usage: xrayutils open [OPTIONS] TEXT\n"));
    // Every command answers both help flags with its own usage line and status 0.
    for (const char* command :
         {"version", "open", "import", "filter", "niox", "icec", "simulate-niox"}) {
        for (const char* flag : {"--help", "-h"}) {
            const ProgramRun run = RunXrayUtils(std::string(command) + " " + flag);
            EXPECT_EQ(run.status, 0) << command << " " << flag;
            EXPECT_THAT(run.out, HasSubstr(std::string("Usage: xrayutils ") + command));
        }
    }
    const ProgramRun version = RunXrayUtils("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "0.14\n");
}

TEST(XrayUtilsTest, ACommandLineThatIsNotUnderstoodExitsWithTwo) {
    for (const char* arguments :
         {"", "frobnicate", "--frobnicate version", "--module", "open", "open a b", "version extra",
          "version --frobnicate", "help frobnicate"}) {
        const ProgramRun run = RunXrayUtils(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_THAT(run.err, HasSubstr("Usage: xrayutils")) << arguments;
    }
    // The error names the unknown command.
    EXPECT_THAT(RunXrayUtils("frobnicate").err, HasSubstr("frobnicate"));
    EXPECT_THAT(RunXrayUtils("open").err, HasSubstr("Usage: xrayutils open [OPTIONS] TEXT"));
}

TEST(XrayUtilsTest, AScriptErrorIsTheHostsMessageAndExitsWithOne) {
    // When the failing module is loaded, stderr holds the module's Results text followed by the
    // program's own message, and stdout stays empty.
    const ProgramRun run =
        RunXrayUtils(std::string("--module \"") + FAILING_MODULE_PATH + "\" version");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "looking for the version\nxrayutils: the version is not available\n")
        << "the Results text, then the host's message";
}

}  // namespace
