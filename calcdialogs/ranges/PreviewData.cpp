/*
 * Turns a smoothing input's evaluation data into the curves the preview draws. BuildPreviewData
 * first maps, for each result item, wells to their data groups, then walks the plate's wells in
 * order and copies the transformed values of the group found. The result holds its own copies, so
 * the preview needs neither the process nor the data list afterwards.
 */
#include "calcdialogs/ranges/PreviewData.h"

#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <array>
#include <unordered_map>

namespace kivo {

quint32 PreviewLineColor(int index)
{
    static constexpr std::array<quint32, 8> colors
        = {0xFF0000, 0x0000FF, 0xFF00FF, 0x008000, 0x800080, 0x00FF00, 0xFFFF00, 0x00FFFF};
    // Colours repeat after eight: item 8 gets 0xFF0000 again. The index must not be negative,
    // since the cast would turn the remainder into a huge subscript.
    return colors[size_t(index % 8)];
}

std::shared_ptr<TPreviewDataWells> BuildPreviewData(const TEvaluationProcess* input, const TRange& range)
{
    auto wells = std::make_shared<TPreviewDataWells>();
    const TProcessChain* chain = input ? input->Chain() : nullptr;
    const TPlateManager* plates = chain ? chain->PlateManager() : nullptr;
    const TPlate* plate = plates ? plates->GetPlate(0) : nullptr;
    if (!plate)
        return wells;
    const std::unique_ptr<TEvaluationDataList> list = input->GetDataList({}, {});
    const int items = list ? list->Count() : 0;
    // One index per item: a search per well would be quadratic on large plates.
    std::vector<std::unordered_map<const TWell*, const TDataGroup*>> groupOfWell(size_t(std::max(items, 0)));
    for (int item = 0; item < items; ++item) {
        const TEvaluationData* data = list->GetData(item);
        for (int g = 0; data && g < data->DataGroupCount(); ++g) {
            const TDataGroup* group = data->GetDataGroup(g);
            // emplace keeps an existing entry, so a well listed in several groups of one item
            // stays with the first.
            for (const TWell* well : group->Wells())
                groupOfWell[size_t(item)].emplace(well, group);
        }
    }
    wells->reserve(size_t(plate->WellCount()));
    for (int w = 0; w < plate->WellCount(); ++w) {
        const TWell* well = plate->GetWell(w);
        TPreviewDataWell& entry = wells->emplace_back();
        entry.Name = well->Name();
        entry.Curves.resize(size_t(items));
        for (int item = 0; item < items; ++item) {
            TPreviewDataLine& line = entry.Curves[size_t(item)];
            // Range and colour are set before the lookup, so a line without values still carries
            // them, and curve positions match item numbers for every well.
            line.Start = range.GetStartIndex();
            line.Stop = range.GetStopIndex();
            line.Color = PreviewLineColor(item);
            const auto found = groupOfWell[size_t(item)].find(well);
            if (found == groupOfWell[size_t(item)].end())
                continue;
            const TDataGroup* group = found->second;
            line.Raw.resize(size_t(group->DataCount()));
            for (int i = 0; i < group->DataCount(); ++i)
                line.Raw[size_t(i)] = group->GetTransformedValue(i);
        }
    }
    return wells;
}

} // namespace kivo
