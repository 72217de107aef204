#pragma once
// The standard points that the fit kinds plot per plate group: for each standard content of the group, the
// replicate mean of its wells (one data group of a mean item) at the content's concentration, with the
// replicates' deviation, name and cells.

#include "engine/kinds/fits/GroupIndex.h"
#include "model/CurveFitInterface.h"
#include "model/EvaluationData.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class ICurveFitManager;
class TEvaluationProcess;
class TProcessChain;
class TReplStatProcess;

// The curve-fit library's manager as the program's process manager holds it; nil without either. The loader
// waits for a library still loading and reports a missing one once.
ICurveFitManager* CurrentCurveFitManager();

struct TStandardPoint {
    double X = 0;
    double Y = 0;
    double Deviation = 0;
    QString Name;
    TCellArray Cells;
};

// The replicate means and deviations (n) of a process's items, computed by private replicate statistics that
// live as long as this object.
class TStandardStatistics {
public:
    TStandardStatistics(TProcessChain* chain, TEvaluationProcess* source);
    ~TStandardStatistics();

    const TEvaluationDataList& Means() const { return *m_means; }
    // The deviation item of the mean item of that index; nil when there is none.
    const TEvaluationData* Deviation(int index) const;

private:
    std::unique_ptr<TReplStatProcess> m_meanProcess;
    std::unique_ptr<TReplStatProcess> m_deviationProcess;
    std::unique_ptr<TEvaluationDataList> m_means;
    std::unique_ptr<TEvaluationDataList> m_deviations;
};

// The points of one mean item (and its deviation item), indexed once.
class TStandardPointSource {
public:
    TStandardPointSource(const TEvaluationData& mean, const TEvaluationData* deviation);

    // Kinetic means (more than one value per data group) give no standard points.
    bool IsKinetic() const;
    // For each standard content of the group (with a positive concentration only, when asked) whose mean is one
    // data group with a used first value and a first well with a content: X the concentration of that well's
    // content (NaN when it has none), Y the mean, the deviation (NaN: 0), the content's name, the cells.
    std::vector<TStandardPoint> Collect(const TGroup& group, bool positiveOnly) const;

private:
    const TEvaluationData& m_mean;
    const TEvaluationData* m_deviation;
    TDataGroupIndex m_meanIndex;
    std::optional<TDataGroupIndex> m_deviationIndex;
};

// One channel/chromatic record per mean item, named after it, and for a mean item that is not kinetic one group
// record per plate group, each handed to fill with its group and the item's points.
using TFillGroupRecord
    = std::function<void(TResultRecGrp& record, const TGroup& group, const TStandardPointSource& points)>;
void BuildGroupRecords(const TStandardStatistics& statistics, const TPlate& plate, TResultRecChromArray& records,
    const TFillGroupRecord& fill);

// The group record's name, number, x range and points, sorted by ascending X (stable); the points are moved.
void FillGroupRecord(TResultRecGrp& record, const TGroup& group, std::vector<TStandardPoint>& points);

} // namespace kivo
