// QcStore: where the detector-QC history is kept: detectors, their entries (one evaluated
// NiOx spectrum each, with its channels, calibration and record), reference entries and
// control limits.
//
// A store stores and computes nothing: entries come in whole (their records made by the
// caller, QcHistory.h), and come back as they were stored, without tracked values; limits
// come in computed (QcControl.h). So another engine can keep the history without touching
// the commands. SqliteQcStore.h keeps it in one SQLite file.
//
// Every change is one transaction: whole or not at all. Failures the user can mend (an
// unknown detector or entry, a history that cannot be used) throw QcError, naming what was
// wrong; failures of the engine itself throw their own std::runtime_error. One store is
// used by one thread at a time.
#ifndef XRAY_QC_QCSTORE_H
#define XRAY_QC_QCSTORE_H

#include <cstdint>
#include <string>
#include <vector>

#include "qc/QcHistory.h"

namespace xrayutils {

struct QcAddOutcome {
    int64_t id = 0;
    bool added = false;            // false: the same spectrum was already recorded as entry `id`
    bool newDetector = false;      // the entry made its detector
    bool becameReference = false;  // the entry became its detector's reference
};

class QcStore {
  public:
    enum class Access { kRead, kWrite };

    virtual ~QcStore() = default;

    // Records the entry unless its detector already has one with the same acquisition time
    // and channels. A new detector is made with its first entry. Only the entry's detector,
    // acquisition time, file, note, thickness, spectrum, record, evaluation version and
    // program version are stored; the store gives it its id and the time it was recorded.
    // An entry whose evaluations all passed becomes the reference of a detector that has
    // none, and stays it until SetReference chooses another.
    virtual QcAddOutcome Add(const QcEntry& entry) = 0;

    // Stores the entries' records and evaluation versions in place of those they had; the
    // record an entry was first recorded with is kept beside them.
    virtual void UpdateRecords(const std::vector<QcEntry>& entries) = 0;

    // How many entries have records of an evaluation version before `version`.
    virtual int64_t EntriesEvaluatedBefore(int version) = 0;

    // Every detector with entries, by name.
    virtual std::vector<QcDetector> Detectors() = 0;

    // The detector's entries as stored, in acquisition order (equal times by id), each with
    // its spectrum and whether it is the reference; no tracked values. Throws QcError for an
    // unknown detector.
    virtual std::vector<QcEntry> Entries(const std::string& detector) = 0;

    // The entry becomes the reference of its detector. Throws QcError for an unknown
    // detector or entry, or an entry of another detector.
    virtual void SetReference(const std::string& detector, int64_t entry) = 0;

    // Culls the entry or takes it back. Throws QcError for an unknown entry.
    virtual void SetCulled(int64_t entry, bool culled) = 0;

    // Each limit replaces the detector's earlier limits of its quantity; the others stay.
    virtual void SaveLimits(const std::string& detector, const std::vector<QcLimit>& limits) = 0;

    // The detector's current limits in tracked-quantity order (quantities without limits,
    // and limits of quantities no longer tracked, are left out).
    virtual std::vector<QcLimit> Limits(const std::string& detector) = 0;

    // The detector's limits of quantities no longer tracked, as they were stored.
    virtual std::vector<QcLimit> RetiredLimits(const std::string& detector) = 0;

    // Records an event of a detector, which must exist; returns its id.
    virtual int64_t AddEvent(const QcEvent& event) = 0;

    // The detector's events in time order (equal times by id). Throws QcError for an unknown
    // detector.
    virtual std::vector<QcEvent> Events(const std::string& detector) = 0;

    // Where the history is, as people name it in messages (a file's path).
    virtual const std::string& Where() const = 0;
};

}  // namespace xrayutils

#endif  // XRAY_QC_QCSTORE_H
