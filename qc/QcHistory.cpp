/*
 * Gives each stored QC entry its tracked values and keeps its niox record in step with the current
 * evaluation version. QcTrackedQuantities is built once and fixes the order of the values: the
 * tracked NiOx figures, then the contamination layers. LoadEntries reads a detector's entries and
 * passes them to ComputeTrackedValues. That step first re-evaluates any record older than
 * kEvaluationVersion in memory, then measures contamination against the reference entry, then
 * reads the values. StoreFreshEvaluations does the same re-evaluation but writes the new records
 * back to the store.
 */
#include "qc/QcHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "qc/QcStore.h"

namespace xrayutils {

namespace {

constexpr const char* kContaminationBlock = "contamination";

// A number of the record, with its 1-sigma error. A block that is missing failed (its message
// is in "errors") or was not selected.
QcValue RecordValue(const Json& record, const QcQuantity& quantity) {
    // A missing block leaves no value. Its failure comes from the block's own message under
    // "errors", else from a top-level "error". With neither, failure stays empty, so the value
    // counts as missing by design (not selected) rather than as a failed evaluation.
    QcValue v;
    if (!record.contains(quantity.block)) {
        if (record.contains("errors") && record["errors"].contains(quantity.block))
            v.failure = record["errors"][quantity.block].get<std::string>();
        else if (record.contains("error"))
            v.failure = record["error"].get<std::string>();
        return v;
    }
    const Json& block = record[quantity.block];
    // A missing key or a non-numeric value (JSON null included) is recorded as a failure, not as
    // not evaluated.
    const Json& number = block.value(quantity.info.key, Json());
    if (!number.is_number()) {
        v.failure = "not a finite number";
        return v;
    }
    v.value = number.get<double>();
    // The counting error is kept only when the quantity names an error key and the block holds a
    // number under it. Otherwise the value stands without an error.
    const std::string& errorKey = quantity.info.QcErrorKey();
    const Json& error = block.value(errorKey, Json());
    if (!errorKey.empty() && error.is_number())
        v.error = error.get<double>();
    return v;
}

QcValue ContaminationValue(double value, double error1Sigma) {
    QcValue v;
    // A non-finite layer value is a failure. A non-finite error is only dropped, and the value is
    // kept.
    if (!std::isfinite(value)) {
        v.failure = "not a finite number";
        return v;
    }
    v.value = value;
    if (std::isfinite(error1Sigma))
        v.error = error1Sigma;
    return v;
}

std::vector<QcQuantity> MakeTrackedQuantities() {
    std::vector<QcQuantity> quantities;
    for (const xray::NiOxFigure& f : xray::NiOxFigures())
        if (f.number->Tracked())
            quantities.push_back(
                QcQuantity{f.block->key + "." + f.number->key, f.block->key, *f.number, nullptr});
    for (const xray::ContaminationNumber& n : xray::ContaminationNumbers())
        if (n.Tracked())
            quantities.push_back(QcQuantity{std::string(kContaminationBlock) + "." + n.key,
                                            kContaminationBlock, n, &n});
    return quantities;
}

// The times of the record's spectrum block, as the file gave them.
xray::AcquisitionTimes RecordedTimes(const Json& record) {
    // Falls back to an empty object, so a record without a spectrum block leaves both times unset.
    const Json spectrum = record.value("spectrum", Json::object());
    xray::AcquisitionTimes times;
    if (spectrum.value("live_time_s", Json()).is_number())
        times.liveTime = spectrum["live_time_s"].get<double>();
    if (spectrum.value("real_time_s", Json()).is_number())
        times.realTime = spectrum["real_time_s"].get<double>();
    return times;
}

}  // namespace

const std::vector<QcQuantity>& QcTrackedQuantities() {
    // Function-local static: built on the first call and shared afterwards, so every entry's
    // values index the same order.
    static const std::vector<QcQuantity> quantities = MakeTrackedQuantities();
    return quantities;
}

std::string SuccessorOf(const std::string& quantity) {
    // Both retired resolution figures map to the one successor. For example,
    // "energy_resolution.fwhm_ni_ka_ev" gives "detector_resolution.fwhm_mn_ka_ev".
    if (quantity == "energy_resolution.fwhm_mn_ka_ev" ||
        quantity == "energy_resolution.fwhm_ni_ka_ev")
        return "detector_resolution.fwhm_mn_ka_ev";
    return {};
}

size_t QcQuantityIndex(const std::string& quantity) {
    const std::vector<QcQuantity>& all = QcTrackedQuantities();
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k].name == quantity)
            return k;
    // The error message lists every tracked name, separated by ", ".
    std::string list;
    for (const QcQuantity& q : all)
        list += (list.empty() ? "" : ", ") + q.name;
    throw QcError("unknown quantity \"" + quantity + "\"; the tracked quantities are " + list);
}

xray::NiOxSelection QcSelection(std::optional<double> thickness) {
    xray::NiOxSelection selection = xray::NiOxSelection::All();
    // Everything is evaluated except the solid angle and the detector efficiency, which are
    // switched on only when a thickness is given.
    selection.solidAngle = selection.detectorEfficiency = thickness.has_value();
    return selection;
}

bool QcEntry::Passed() const {
    // A missing "errors" key and an empty "errors" object both count as passed.
    return record.is_object() && !record.contains("error") &&
           record.value("errors", Json::object()).empty();
}

const QcValue& QcEntry::Value(const std::string& quantity) const {
    // Uses at(), so an entry whose values were never computed throws std::out_of_range instead of
    // reading past the end.
    return values.at(QcQuantityIndex(quantity));
}

std::vector<QcValue> TrackedValues(const Json& record,
                                   const std::optional<xray::Contamination>& contamination) {
    std::vector<QcValue> values;
    for (const QcQuantity& q : QcTrackedQuantities()) {
        // Without contamination (the reference itself, or no reference at all), a layer gets an
        // empty QcValue with no failure, so it is unchecked rather than outside.
        if (q.layer == nullptr)
            values.push_back(RecordValue(record, q));
        else if (!contamination)
            values.emplace_back();
        else
            values.push_back(ContaminationValue(q.layer->value(*contamination),
                                                q.layer->errors(*contamination)[0]));
    }
    return values;
}

Json EntryJson(const QcEntry& entry) {
    Json j{{"id", entry.id},
           {"detector", entry.detector},
           {"acquired", entry.acquired},
           {"culled", entry.culled},
           {"reference", entry.reference},
           {"note", entry.note},
           {"recorded", entry.recorded},
           {"program_version", entry.programVersion}};
    // The record's keys are written after the fixed ones, so a record key with the same name
    // replaces a fixed value.
    for (const auto& [key, value] : entry.record.items())
        j[key] = value;
    // Written last, so it always replaces any "contamination" key the record carried.
    j["contamination"] = entry.contamination ? ContaminationJson(*entry.contamination) : Json();
    return j;
}

QcEntry NewQcEntry(const std::string& detector, const std::string& acquired,
                   const std::string& note, const SpectrumEvaluation& evaluation) {
    QcEntry entry;
    entry.detector = detector;
    entry.acquired = acquired;
    entry.file = evaluation.spectrum.file;
    entry.note = note;
    entry.thickness = evaluation.thickness;
    entry.programVersion = XRAY_PROGRAM_VERSION;
    entry.record = NiOxRecord(evaluation);
    entry.evaluationVersion = kEvaluationVersion;
    entry.spectrum.counts = evaluation.spectrum.counts;
    entry.spectrum.offset = evaluation.spectrum.offset;
    entry.spectrum.step = evaluation.spectrum.step;
    entry.spectrum.acquisition =
        AcquisitionOf(evaluation.spectrum.record, evaluation.thickness.value_or(0.0));
    return entry;
}

Json EvaluatedRecord(const QcEntry& entry) {
    xray::NiOxResults results =
        xray::EvaluateNiOxSpectrum(entry.spectrum.AsNiOxSpectrum(), QcSelection(entry.thickness),
                                   entry.spectrum.acquisition, RecordedTimes(entry.record));
    xray::FailImpossibleFigures(results);
    return RecordWithResults(entry.record, results);
}

void ComputeTrackedValues(std::vector<QcEntry>& entries) {
    for (QcEntry& entry : entries) {
        // The new record lives only in memory here; StoreFreshEvaluations is what persists it.
        if (entry.evaluationVersion < kEvaluationVersion) {
            entry.record = EvaluatedRecord(entry);
            entry.evaluationVersion = kEvaluationVersion;
        }
    }
    // Only the first entry marked as reference is used.
    const auto reference =
        std::find_if(entries.begin(), entries.end(), [](const QcEntry& e) { return e.reference; });
    for (QcEntry& entry : entries) {
        // The reset comes first, so an entry keeps no contamination from an earlier call when the
        // reference is gone or is this entry.
        entry.contamination.reset();
        if (!entry.reference && reference != entries.end())
            entry.contamination = ContaminationAgainst(entry.spectrum, reference->spectrum);
        entry.values = TrackedValues(entry.record, entry.contamination);
    }
}

int64_t StoreFreshEvaluations(QcStore& store) {
    // Returns early when the store reports no stale entries, so nothing is read or rewritten.
    if (store.EntriesEvaluatedBefore(kEvaluationVersion) == 0)
        return 0;
    int64_t count = 0;
    for (const QcDetector& detector : store.Detectors()) {
        std::vector<QcEntry> stale;
        for (QcEntry& entry : store.Entries(detector.name)) {
            if (entry.evaluationVersion >= kEvaluationVersion)
                continue;
            entry.record = EvaluatedRecord(entry);
            entry.evaluationVersion = kEvaluationVersion;
            // Only re-evaluated entries are moved into `stale` and handed to UpdateRecords;
            // current ones are skipped.
            stale.push_back(std::move(entry));
        }
        store.UpdateRecords(stale);
        count += static_cast<int64_t>(stale.size());
    }
    return count;
}

std::vector<QcEntry> LoadEntries(QcStore& store, const std::string& detector) {
    std::vector<QcEntry> entries = store.Entries(detector);
    ComputeTrackedValues(entries);
    return entries;
}

}  // namespace xrayutils
