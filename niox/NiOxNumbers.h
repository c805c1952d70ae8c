// NiOxNumbers: every number of a NiOx evaluation, named once. A block per evaluation (the
// record's "energy_resolution", "fiori_pb", ...) lists its numbers in record order, each with
// its key, the label, unit and decimals people read it with, what it is used for beyond the
// record, the key of its 1-sigma error, and how it is taken from the results.
//
// The machine-readable records (JSON and CSV), the results tables of the pages, the QC
// history's tracked quantities and the labels of its charts are all made from these tables,
// so a new number is one row here plus its computation. The contamination of one spectrum
// against another has a table of its own: it is not a result of one spectrum.
//
// The tables are made once and live as long as the program; reading them is safe from any
// thread. A number's `value` REQUIRES that its block's evaluation succeeded.
#ifndef XRAY_NIOX_NIOXNUMBERS_H
#define XRAY_NIOX_NIOXNUMBERS_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "niox/Contamination.h"
#include "niox/NiOxEvaluation.h"

namespace xray {

// What a number is used for beyond the record, which holds every number.
enum NumberUse : unsigned {
    kRecordOnly = 0,
    kShown = 1,     // a figure of the results tables and pictures
    kTracked = 2,   // a quantity of the detector QC history, with limits and checks
    kHeadline = 4,  // the block's main figure, which people read before its others (of the
                    // contamination layers: the one an overview of detectors shows)
};

// How people read a number.
struct NumberInfo {
    NumberInfo() = default;
    NumberInfo(std::string key, std::string label, std::string unit, int decimals,
               unsigned uses = kRecordOnly, std::string errorKey = std::string())
        : key(std::move(key)),
          label(std::move(label)),
          unit(std::move(unit)),
          decimals(decimals),
          uses(uses),
          errorKey(std::move(errorKey)) {}

    std::string key;    // within its block: "value", "fwhm_mn_ka_ev"
    std::string label;  // "Fiori P/B", "FWHM at Mn K\u03b1" (UTF-8)
    std::string unit;   // "eV", "sr", ...; empty for a ratio
    int decimals = 2;   // as the module's report prints the number
    unsigned uses = kRecordOnly;
    std::string errorKey;  // the key of its 1-sigma error in the same block; empty: none
    // The key of its 1-sigma uncertainty from every count, backgrounds included
    // (CountingUncertainty.h), which the QC history bounds its limits by; empty: errorKey's.
    std::string uncertaintyKey;

    bool Shown() const { return (uses & kShown) != 0; }
    bool Tracked() const { return (uses & kTracked) != 0; }
    bool Headline() const { return (uses & kHeadline) != 0; }
    const std::string& QcErrorKey() const {
        return uncertaintyKey.empty() ? errorKey : uncertaintyKey;
    }
};

template <typename Source>
struct Number : NumberInfo {
    std::function<double(const Source&)> value;
};

using NiOxNumber = Number<NiOxResults>;

// The outcome of a block's evaluation: succeeded, failed with its message, or neither when it
// was not selected.
struct BlockOutcome {
    bool succeeded = false;
    std::string error;
};

// A list a block holds after its numbers, as the energy scale's lines: items of a name and
// numbers, each under its key ({"line": "Ni Ka", "reference_ev": ..., ...}).
struct NiOxListItem {
    std::string name;
    std::vector<std::pair<std::string, double>> numbers;
};

struct NiOxList {
    std::string key;      // "lines"
    std::string nameKey;  // "line"
    std::function<std::vector<NiOxListItem>(const NiOxResults&)> items;
};

struct NiOxBlock {
    std::string key;  // "energy_resolution"
    std::function<BlockOutcome(const NiOxResults&)> outcome;
    std::vector<NiOxNumber> numbers;  // in record order
    std::vector<NiOxList> lists;      // after the numbers

    // The number whose key is `key`; nullptr when the block has none.
    const NiOxNumber* Find(const std::string& key) const;
};

// The keys of the 1, 2 and 3 sigma errors that follow a "value" in its block, and of the
// counting uncertainty after them where the block has one.
extern const char* const kSigmaErrorKeys[3];
extern const char* const kUncertaintyKey;

// The NiOx record's blocks, in record order.
const std::vector<NiOxBlock>& NiOxRecordBlocks();

// A figure people read: a shown number and its block.
struct NiOxFigure {
    const NiOxBlock* block = nullptr;
    const NiOxNumber* number = nullptr;
};

// The shown numbers in the order people read them: block by block, each block's headline
// first, then its other shown numbers in record order.
const std::vector<NiOxFigure>& NiOxFigures();

// The ice and carbon layers of a spectrum less those of another ("ice_nm", "carbon_nm"),
// each a value with its 1, 2 and 3 sigma errors.
struct ContaminationNumber : NumberInfo {
    std::function<double(const Contamination&)> value;
    std::function<SigmaErrors(const Contamination&)> errors;
};

const std::vector<ContaminationNumber>& ContaminationNumbers();

}  // namespace xray

#endif  // XRAY_NIOX_NIOXNUMBERS_H
