// A fixture for tests of `xrayutils qc`: a fresh folder named after the test, a history at
// qc.sqlite inside it, and the program run on that history.
#ifndef XRAY_TESTS_CLI_QCPROGRAMTEST_H
#define XRAY_TESTS_CLI_QCPROGRAMTEST_H

#include <gtest/gtest.h>

#include <string>

#include "tests/qc/QcTestFiles.h"
#include "tests/support/ProgramRun.h"

namespace qctest {

class QcProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fFolder = FreshFolder();
        fDatabase = fFolder + "/qc.sqlite";
    }

    // `xrayutils qc --db <the history> ARGUMENTS`.
    testsupport::ProgramRun Qc(const std::string& arguments) const {
        return testsupport::RunXrayUtils("qc --db " + testsupport::Quoted(fDatabase) + " " +
                                         arguments);
    }

    std::string fFolder;
    std::string fDatabase;
};

}  // namespace qctest

#endif  // XRAY_TESTS_CLI_QCPROGRAMTEST_H
