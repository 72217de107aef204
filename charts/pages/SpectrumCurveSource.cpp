// The spectrum page's rows from the tree of data nodes (its spectrum and raw data nodes in spectrum mode) and the
// checked wells.

#include "charts/pages/ChartPageTree.h"
#include "charts/pages/SpectrumCurveComposer.h"

namespace kivo {

namespace {

class TTreeSpectrumSource : public ISpectrumCurveSource {
public:
    TTreeSpectrumSource(std::unique_ptr<IChartPageTree> tree, std::function<TCellArray()> checkedWells)
        : m_tree(std::move(tree))
        , m_checkedWells(std::move(checkedWells))
    { }

    int32_t CollectNodes() override { return int32_t(m_tree->CollectCheckedNodes(true, false).size()); }

    TCellArray CheckedWells() override { return m_checkedWells ? m_checkedWells() : TCellArray(); }

    bool ValuesForNodes(const TCell& well, TLines& lines) override { return m_tree->LinesOfNodes(well, true, lines); }

private:
    std::unique_ptr<IChartPageTree> m_tree;
    std::function<TCellArray()> m_checkedWells;
};

} // namespace

std::unique_ptr<ISpectrumCurveSource> CreateSpectrumCurveSource(
    std::unique_ptr<IChartPageTree> tree, std::function<TCellArray()> checkedWells)
{
    return std::make_unique<TTreeSpectrumSource>(std::move(tree), std::move(checkedWells));
}

} // namespace kivo
