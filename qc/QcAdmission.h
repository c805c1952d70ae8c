// QcAdmission: what may enter a detector's history. Only the detector's own NiOx test
// spectra do: an EDS spectrum whose channel data are whole, taken under the conditions of
// the detector's earlier entries (beam voltage, number and width of channels), unless the
// user says the conditions changed on purpose. A spectrum whose evaluations fail is still
// admitted: a dead detector gives no Ni Ka peak, and that is what the history must show.
//
// Each function returns why not, in words for a line after the file's name; empty when the
// spectrum may enter. Nothing here throws except std::bad_alloc.
#ifndef XRAY_QC_QCADMISSION_H
#define XRAY_QC_QCADMISSION_H

#include <string>

#include "qc/QcHistory.h"
#include "record/SpectrumEvaluation.h"

namespace xrayutils {

// A file that was not read, is not an EDS spectrum (SIGNALTYPE other than EDS, or an
// energy-loss axis), or whose channel values end before NPOINTS or hold something that is
// not a number.
std::string SpectrumProblem(const ReadSpectrum& spectrum);

// Another beam voltage, another number of channels or a channel width more than 0.1 % off
// than `earlier`'s.
std::string ConditionsChange(const QcEntry& entry, const QcEntry& earlier);

}  // namespace xrayutils

#endif  // XRAY_QC_QCADMISSION_H
