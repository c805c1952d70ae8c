// What a file's data section really gives, where the reader fills gaps: fault stories, one
// damaged data section each, with the place the damage starts.
#include <gtest/gtest.h>

#include <string>

#include "emsa/DataSection.h"

using namespace xray;

namespace {

// Builds a file from a FORMAT line, the given header, a SPECTRUM line and the data; the header is
// read first so the section is judged against its NPOINTS and NCOLUMNS.
DataSection Inspect(const std::string& header, const std::string& data) {
    const SpectrumText file{"story.msa", "#FORMAT      : EMSA/MAS Spectral Data File\n" + header +
                                             "#SPECTRUM    : Spectral Data Starts Here\n" + data};
    SpectrumSource source(file);
    EMSASpectrum spectrum;
    ReadHeader(source, spectrum);
    return InspectDataSection(source, spectrum);
}

// Four channels, one value per line.
const std::string kFour = "#NPOINTS     : 4\n#NCOLUMNS    : 1\n";

TEST(DataSectionTest, AWholeSectionEndsAtItsEndOfDataLine) {
    const DataSection d = Inspect(kFour, "1\n2\n3\n4\n#ENDOFDATA   : \n");
    EXPECT_TRUE(d.Whole());
    EXPECT_EQ(d.valuesGiven, 4);
}

TEST(DataSectionTest, ValuesEndingEarlyAreCounted) {
    EXPECT_EQ(Inspect(kFour, "1\n2\n").valuesGiven, 2) << "the text ends";
    EXPECT_EQ(Inspect(kFour, "1\n2\n3\n#ENDOFDATA   : \n").valuesGiven, 3) << "a keyword ends it";
    EXPECT_FALSE(Inspect(kFour, "1\n2\n").Whole());
}

TEST(DataSectionTest, ThePlaceOfTheFirstChannelWithoutANumberIsFound) {
    // Places count from zero: "x7" is the third value, at place 2.
    EXPECT_EQ(Inspect(kFour, "1\n2\nx7\n4\n").firstWithoutNumber, 2);
    EXPECT_EQ(Inspect(kFour, "1\n\n3\n4\n").firstWithoutNumber, 1) << "an empty line";
    const std::string columns = "#NPOINTS     : 7\n#NCOLUMNS    : 3\n";
    const DataSection rows = Inspect(columns, "1, 2, 3\n4, 5\n7\n");
    // With three columns, 1 to 3 fill places 0 to 2 and 4 and 5 fill places 3 and 4, so place 5 is
    // the first without a number.
    EXPECT_EQ(rows.firstWithoutNumber, 5) << "the row of 4 and 5 lacks its third value";
    EXPECT_EQ(rows.valuesGiven, 7);
    const std::string pairs = "#NPOINTS     : 3\n#DATATYPE    : XY\n";
    // For XY data, places count pairs: the pair at place 1 has an x but no y.
    EXPECT_EQ(Inspect(pairs, "0.0, 5\n0.01, \n0.02, 7\n").firstWithoutNumber, 1) << "no y";
    EXPECT_TRUE(Inspect(pairs, "0.0, 5\n0.01, 6\n0.02, 7\n").Whole());
}

}  // namespace
