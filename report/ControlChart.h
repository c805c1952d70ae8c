// ControlChart: control charts of tracked quantities against acquisition date.
//
// Each chart shows one quantity's entries with their 1-sigma error bars, the baseline mean
// as a solid line and the control limits as dashed lines (one side only for a one-sided
// limit), each labelled at the right without overlapping another; entries outside the
// limits are vermillion diamonds, the others blue circles, culled entries hollow grey
// circles; entries beyond the axes (ControlChartLayout.h) are triangles at the edge with
// their values. The trend is a solid line over the entries it rests on, its forecast a
// dashed extension to where it reaches a limit; the detector's events are labelled vertical
// lines. Several charts are stacked on one page, each with its own dates (every date with its
// year) over one shared date range, under a legend of what they draw. Sizes follow the text,
// which follows the page (PlotStyle), so a chart reads alike from small to large.
//
// DrawControlCharts throws PlotError when PLplot fails (no file is left behind) and
// std::invalid_argument for a time that is not ISO 8601.
#ifndef XRAY_REPORT_CONTROLCHART_H
#define XRAY_REPORT_CONTROLCHART_H

#include <string>
#include <vector>

#include "record/IsoTime.h"
#include "report/ControlChartLayout.h"
#include "report/PlotSession.h"
#include "report/QcPictureData.h"

namespace xrayutils {

// Draws `charts` stacked under `title`, a plain text (made fit for PLplot here).
// REQUIRES: at least one chart.
void DrawControlCharts(const std::vector<ControlSeries>& charts, const std::string& title,
                       const std::string& path, PictureFormat format, PictureSize size);

}  // namespace xrayutils

#endif  // XRAY_REPORT_CONTROLCHART_H
