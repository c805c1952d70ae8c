// QcHistory: what the detector-QC history holds, as plain values: the tracked quantities,
// a detector's entries with each quantity's value and counting error, its control limits.
// The store (QcStore.h) reads and writes them; limits and checks (QcControl.h), the
// commands and reports compute on them without a database.
//
// An entry's tracked values come from its niox record (NiOxRecord.h) and from its
// contamination against the detector's reference entry. QcError is the failure a user
// can mend (an unknown detector, entry or quantity, a file that is not a QC database): its
// message names what was wrong, and the program exits with status 1.
#ifndef XRAY_QC_QCHISTORY_H
#define XRAY_QC_QCHISTORY_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "niox/Contamination.h"
#include "niox/NiOxNumbers.h"
#include "niox/SolidAngle.h"
#include "record/NiOxRecord.h"
#include "record/SpectrumEvaluation.h"

namespace xrayutils {

class QcError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A quantity the history tracks: a number of the NiOx record, or a contamination layer.
struct QcQuantity {
    std::string name;   // "<block>.<key>": "fiori_pb.value", "contamination.ice_nm"
    std::string block;  // the record's block, or "contamination"
    xray::NumberInfo info;
    const xray::ContaminationNumber* layer = nullptr;  // for a contamination layer
};

// The figures the core's tables mark as tracked, in the order people read them, then the
// contamination layers; limits and checks list them in this order.
const std::vector<QcQuantity>& QcTrackedQuantities();

// The quantity's index in QcTrackedQuantities(); throws QcError naming it and listing the
// tracked quantities when it is not one of them.
size_t QcQuantityIndex(const std::string& quantity);

// One tracked quantity of one entry.
struct QcValue {
    std::optional<double> value;  // absent when not evaluated, failed or not finite
    std::optional<double> error;  // 1-sigma counting error, when the evaluation gives one
    std::string failure;          // why a value that should be there is not: the evaluation's
                                  // message, or that it is not a finite number
};

// An entry's spectrum as recorded, enough to evaluate it again or to draw it.
struct QcSpectrum : ModuleSpectrum {
    xray::SolidAngleInput acquisition;  // as the solid angle read them, thickness included
};

struct QcEntry {
    int64_t id = 0;
    std::string detector;
    std::string acquired;  // "YYYY-MM-DDThh:mm:ss", the instrument's local time
    std::string file;      // the path given to `qc add`
    std::string note;
    bool culled = false;              // left out of limits and checks
    bool reference = false;           // the entry the detector's contamination is measured against
    std::optional<double> thickness;  // nm, given for the solid angle and efficiencies
    std::string recorded;             // "YYYY-MM-DDThh:mm:ssZ", when it was recorded (UTC)
    std::string programVersion;       // of the xrayutils that recorded it
    Json record;                      // its niox record, as this program evaluates the spectrum
    int evaluationVersion = 0;        // of the evaluation that made `record`
    QcSpectrum spectrum;
    // Its ice and carbon layers less the reference's; absent for the reference itself.
    std::optional<xray::Contamination> contamination;
    std::vector<QcValue> values;  // one per tracked quantity, in QcTrackedQuantities() order

    const QcValue& Value(const std::string& quantity) const;

    // Whether every evaluation of the record succeeded: only such an entry can be the
    // reference or enter a baseline.
    bool Passed() const;
};

// The version of the NiOx evaluations the history's records come from. It goes up whenever
// a record of the same spectrum would change (a new number, a new rule), and the history
// then evaluates its entries again from their stored channels.
constexpr int kEvaluationVersion = 3;

// The tracked quantity that measures what `quantity`, tracked by earlier versions, measured;
// empty when none does. The module's resolution figures gave way to the doublet fit's.
std::string SuccessorOf(const std::string& quantity);

// The tracked values of a niox record and its contamination against the reference.
std::vector<QcValue> TrackedValues(const Json& record,
                                   const std::optional<xray::Contamination>& contamination);

// The evaluations the history makes of a spectrum: all, the solid angle and the efficiencies
// only with a film thickness.
xray::NiOxSelection QcSelection(std::optional<double> thickness);

// The entry that records an evaluated file: its spectrum, acquisition values and niox record
// (made here, once), acquired at `acquired`, by this program. REQUIRES: the file was read.
QcEntry NewQcEntry(const std::string& detector, const std::string& acquired,
                   const std::string& note, const SpectrumEvaluation& evaluation);

// The entry's record as this program evaluates its stored spectrum: the evaluation blocks
// made anew, the file, name and spectrum block kept from the record it has.
Json EvaluatedRecord(const QcEntry& entry);

// Gives each entry evaluated by an older version its record as this program evaluates it
// (in memory), then each its contamination against the entry marked as the reference
// (none for the reference itself, or when there is no reference) and its tracked values.
void ComputeTrackedValues(std::vector<QcEntry>& entries);

class QcStore;

// The detector's entries from the store, with their tracked values.
std::vector<QcEntry> LoadEntries(QcStore& store, const std::string& detector);

// Evaluates every entry whose record an older version of the evaluations made again from its
// stored spectrum and stores the new records (the first ones are kept beside them). Returns
// how many entries were evaluated again.
int64_t StoreFreshEvaluations(QcStore& store);

// The entry as `qc list --json` writes it: its niox record with "id", "detector",
// "acquired", "culled", "reference", "note", "recorded" and "program_version" before the
// record's keys and "contamination" after them: {"ice_nm": {"value", "error_1sigma",
// "error_2sigma", "error_3sigma"}, "carbon_nm": {...}}, or null for the reference entry and
// for all entries of a detector without one.
Json EntryJson(const QcEntry& entry);

struct QcDetector {
    std::string name;
    int64_t entries = 0;
    std::string first;      // acquisition time of the earliest entry
    std::string last;       // and of the latest
    int64_t reference = 0;  // id of the reference entry; 0 when it has none yet
};

// One quantity's control limits. A limit set by hand may be one-sided and has no mean; one
// from a baseline has both sides, the baseline's mean and its spread s (mean -+ 3 s).
struct QcLimit {
    std::string quantity;
    std::optional<double> low;   // none: open below
    std::optional<double> high;  // none: open above
    std::optional<double> mean;
    std::optional<double> s;
    std::string source;                    // "baseline" or "set"
    int64_t count = 0;                     // values the baseline gave it; 0 for limits set by hand
    std::string basis;                     // what the limits came from, in words
    std::vector<int64_t> baselineEntries;  // the baseline's entries; none when set by hand
    std::string baselineFrom;              // acquisition times of its first and last entries
    std::string baselineTo;
    std::string setAt;  // "YYYY-MM-DDThh:mm:ssZ", when they were set (UTC)
};

// Something that happened to a detector: a window replaced, a warm-up, a new pulse processor.
struct QcEvent {
    int64_t id = 0;
    std::string detector;
    std::string at;  // "YYYY-MM-DDThh:mm:ss", the instrument's local time
    std::string note;
    std::string recorded;  // "YYYY-MM-DDThh:mm:ssZ" (UTC)
};

}  // namespace xrayutils

#endif  // XRAY_QC_QCHISTORY_H
