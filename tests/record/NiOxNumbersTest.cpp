// The contract of the table of NiOx numbers: every key named once, every number of a
// record in it, every error key pointing at a number of its block, and the record, its CSV
// columns and the figures all made from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "niox/NiOxNumbers.h"
#include "record/NiOxRecord.h"
#include "record/SpectrumEvaluation.h"

namespace {

using namespace xray;
using xrayutils::Json;

// Every evaluation of the bundled sample, the solid angle and efficiencies with a thickness.
Json SampleRecord() {
    const xrayutils::SpectrumEvaluation e = xrayutils::EvaluateSpectrumFile(
        EXAMPLES_DIR "/NiOx-sample.msa", NiOxSelection::All(), 50.0);
    EXPECT_FALSE(e.results.AnyFailed());
    return xrayutils::NiOxRecord(e);
}

TEST(NiOxNumbersTest, EveryKeyIsNamedOnceAndEveryErrorKeyIsANumberOfItsBlock) {
    std::set<std::string> blocks;
    for (const NiOxBlock& block : NiOxRecordBlocks()) {
        EXPECT_TRUE(blocks.insert(block.key).second) << block.key;
        std::set<std::string> keys;
        for (const NiOxNumber& n : block.numbers) {
            EXPECT_TRUE(keys.insert(n.key).second) << block.key << "." << n.key;
            EXPECT_FALSE(n.label.empty()) << block.key << "." << n.key;
            for (const std::string& key : {n.errorKey, n.uncertaintyKey}) {
                if (!key.empty()) {
                    EXPECT_NE(block.Find(key), nullptr) << block.key << "." << key;
                }
            }
        }
    }
    std::set<std::string> columns;
    for (const std::string& column : xrayutils::NiOxCsvColumns())
        EXPECT_TRUE(columns.insert(column).second) << column;
}

TEST(NiOxNumbersTest, TheRecordHoldsExactlyTheTablesNumbersInItsOrder) {
    const Json record = SampleRecord();
    for (const NiOxBlock& block : NiOxRecordBlocks()) {
        ASSERT_TRUE(record.contains(block.key)) << block.key;
        std::vector<std::string> keys;
        for (const auto& [key, value] : record[block.key].items())
            keys.push_back(key);
        std::vector<std::string> expected;
        for (const NiOxNumber& n : block.numbers)
            expected.push_back(n.key);
        for (const NiOxList& list : block.lists)
            expected.push_back(list.key);
        EXPECT_EQ(keys, expected) << block.key;
    }
    for (const auto& [key, value] : record.items())
        if (value.is_object() && key != "spectrum" && key != "errors") {
            EXPECT_TRUE(std::any_of(NiOxRecordBlocks().begin(), NiOxRecordBlocks().end(),
                                    [&](const NiOxBlock& b) { return b.key == key; }))
                << key << " is not in the table";
        }
}

TEST(NiOxNumbersTest, FiguresLeadWithEachBlocksHeadline) {
    const std::vector<NiOxFigure>& figures = NiOxFigures();
    ASSERT_GE(figures.size(), 2u);
    EXPECT_EQ(figures[0].block->key, "energy_resolution");
    EXPECT_EQ(figures[0].number->key, "fwhm_mn_ka_ev");
    EXPECT_EQ(figures[1].number->key, "fwhm_ni_ka_ev");
    for (const NiOxFigure& f : figures)
        EXPECT_TRUE(f.number->Shown()) << f.number->key;
}

}  // namespace
