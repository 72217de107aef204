#pragma once
// The curves the moving-average preview shows: per well of the first plate one line per result item of the
// smoothing's input, over all cycles, with the range to smooth.

#include "core/BaseClasses.h"

#include <QString>

#include <memory>
#include <vector>

namespace kivo {

class TEvaluationProcess;
class TRange;

struct TPreviewDataLine {
    int32_t Start = 0;
    int32_t Stop = 0;
    TDArray Raw;
    TDArray Smoothed; // made by the preview: the raw values, smoothed inside the range
    quint32 Color = 0; // blue in the high byte
};
using TPreviewDataWavelengths = std::vector<TPreviewDataLine>;

struct TPreviewDataWell {
    QString Name;
    TPreviewDataWavelengths Curves;
};
using TPreviewDataWells = std::vector<TPreviewDataWell>;

// The line colours by result item, in turn: blue, red, fuchsia, green, purple, lime, aqua, yellow.
quint32 PreviewLineColor(int index);

// One well per well of plate 0 of the input's chain, in well order; a well in no data group of an item keeps empty
// values for that item. Empty without input, chain or plate.
std::shared_ptr<TPreviewDataWells> BuildPreviewData(const TEvaluationProcess* input, const TRange& range);

} // namespace kivo
