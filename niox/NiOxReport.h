// NiOxReport: the text report of Zor_NiOx, written from the results of EvaluateNiOxSpectrum:
// a header about the spectrum, then the block of each selected evaluation, always in the
// order energy resolution, inverse hole count, Fiori and total peak-to-background, Mo K/L
// ratio, solid angle and detector efficiency.
//
// An evaluation that failed ends the report: WriteNiOxReport throws std::runtime_error with
// its message (an energy resolution without a Ni Ka line, say), so no part of the report is
// given. The solid angle and the detector efficiency are the exception: when the solid angle
// is not positive their blocks carry the voltage message in place of numbers, as they always
// have. Nothing else throws but std::bad_alloc.
#ifndef XRAY_NIOX_NIOXREPORT_H
#define XRAY_NIOX_NIOXREPORT_H

#include <cstdint>
#include <string>

#include "niox/NiOxEvaluation.h"

namespace xray {

// The header: file name, offset (3 significant digits in a field of 5), step (3
// significant digits), each with its unit, and the channel count.
std::string WriteNiOxHeader(const std::string& name, float offset, float step,
                            const std::string& units, uint32_t count);

// `header` followed by the selected evaluations' blocks.
std::string WriteNiOxReport(const std::string& header, const NiOxSelection& selection,
                            const NiOxResults& results);

}  // namespace xray

#endif  // XRAY_NIOX_NIOXREPORT_H
