#pragma once
// Kinetic curve fit: the curve of every well, over the cycles of a range, fitted with one method of the curve-fit
// library (cycle times as x, the well's values as y). Inside the range the values become the fitted curve, outside
// they stay as measured. Every well keeps its fit result, so kinetic fit result processes can show one parameter
// of it per well. The calculation shows a progress box whose Abort button is read between wells and values.
//
// TKineticFitResultProcess: one parameter of those per-well fits, by name, as one value per well.

#include "engine/kinds/fits/FitCalcProcess.h"
#include "model/FitObj.h"

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace kivo {

class ICurveFitter;
class TEvaluationCycleData;
class TEvaluationDataList;
class TLayoutCalculator;

class TKineticFitProcess : public TFitCalcProcessBase {
public:
    // Told the IDs of the kinetic fit result processes that are to go (the main window deletes them).
    using TDeleteResultProcessesEvent = std::function<void(TKineticFitProcess* sender, const TIArray& ids)>;

    // On the settings' range (a new one over all cycles when it has none); fits at once.
    TKineticFitProcess(TProcessChain* chain, int32_t basedOnProcID, const TKinFitObj& settings);
    // From the stored "Process" element: the chain's range of "RangeID", else a new range.
    TKineticFitProcess(pugi::xml_node node, TProcessChain* chain);

    // The methods of the calculation dialog: per fitter of the library, in its order, its log-axis variants; the
    // exponential fitter takes the third linear-regression entry. Empty without library.
    static TFitTypesArray GetKineticFitTypes();

    const TKinFitObj& Settings() const { return m_settings; }
    const TResultRecChromWellArray& WellResults() const { return m_wellResults; }
    // Points of the last well fitted were left out because they were not positive.
    bool PointsExcluded() const { return m_pointsExcluded; }
    // The equation of the first well fitted in the last calculation; "Unknown" until then.
    const QString& FitFormula() const { return m_fitFormula; }
    // The last calculation was aborted: the items before the abort are kept, the rest is missing until the next
    // full calculation.
    bool IsIncomplete() const { return m_incomplete; }

    TDeleteResultProcessesEvent OnDeleteResultProcesses;

    // Result processes of names in the list are kept (taking the list's alias) when the fit type stays, those of
    // other names and all of them on a type change go through OnDeleteResultProcesses; a result process is
    // created and added for every name not kept, its ID appended to newIds. Changed settings are taken and fitted.
    void ApplySettings(const TKinFitObj& settings, const T2SArray& resultNames, TIArray& newIds);

    // The index of the well record of that name in the first channel/chromatic record; -1 when none.
    int IndexOfWellName(const QString& wellName) const;
    // The parameter table of the first well of that name in a record of those names; nil when the well has no
    // fit result. It belongs to the well's result and lives until the next fit.
    IFitParameterTable* FindWellResultTable(
        const QString& channel, const QString& chromatic, const QString& wellName) const;

    void Calculate() override;
    // Method name, "#", "X1#"/"X0#", "Y1#"/"Y0#", range number: Linear regression fit#X0#Y0#1.
    QString GetSettingsText() const override;
    bool IsEqualProcess(TProcessType type, const TProcessSettings& settings) const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_settings; }
    // The calculation opens its own progress box: no wait box over it.
    void Recalculate(int32_t id = -1) override;
    // The settings follow the new range the base binds to.
    void RangeDeleted(int32_t rangeNumber) override;

    QString GetFitName() const override;
    QString GetFitMethod() const override { return GetFitTypeName(m_settings.GetFitType()); }
    TFitType GetFitType() const override { return m_settings.GetFitType(); }
    // The curve of the well of the last record of those names with a valid result, 1000 steps between the bounds.
    int GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX, double upperX,
        TDArray& x, TDArray& y) const override;
    // Of the first record of those names that has the well; the table and the equation only with a fit result.
    void GetFitResult(const QString& channel, const QString& chromatic, int index, IFitParameterTable*& table,
        QString& equation, QString& name) const override;
    // The well accessors read the first channel/chromatic record.
    int GetFitErrorCode(int index) const override;
    int GetGroupCount() const override;
    QString GetGroupName(int index) const override;

    static const QString UnknownFormula;
    static const QString MidpointName;

private:
    // What the fits of all items share: the fitter, the well order, the progress box and its position, and the
    // scratch arrays of the cycle times and the fitted values.
    struct TItemFit {
        ICurveFitter& fitter;
        const TLayoutCalculator& layout;
        TProgressBox* box;
        int position = 0;
        TDArray times;
        TDArray fitted;
    };

    void FitCurves();
    // Sizes a record per item with an entry per well; returns the count of data groups, the progress box's total.
    int SizeWellRecords(const TEvaluationDataList& items);
    // Fits every group of one item into its record and adds the item's fitted curves; sets m_incomplete, and adds
    // nothing, when the user aborted.
    void FitItem(TItemFit& fit, const TEvaluationCycleData& item, TResultRecChromWell& record);
    // The fit of one data group: its fit state (FitStateNoError when fitted), the result and one fitted value
    // per value of the group. aborted is set when Abort was pressed meanwhile.
    int FitWell(ICurveFitter& fitter, const TDataGroup& group, const TDArray& times, TProgressBox* box,
        std::unique_ptr<TCurveFitResult>& result, TDArray& fitted, bool& aborted);
    const TResultRecWell* FirstRecordWell(int index) const;

    TKinFitObj m_settings;
    TResultRecChromWellArray m_wellResults;
    bool m_pointsExcluded = false;
    bool m_incomplete = false;
    QString m_fitFormula;
    // Scratch points of a well, kept across wells.
    TDArray m_x;
    TDArray m_y;
};

class TKineticFitResultProcess : public TBasedOnProcess {
public:
    // names: the parameter's name and its alias (empty: none); computes at once.
    TKineticFitResultProcess(TProcessChain* chain, int32_t basedOnProcID, const std::pair<QString, QString>& names);
    TKineticFitResultProcess(pugi::xml_node node, TProcessChain* chain);

    const QString& GetFitParamName() const { return m_names.first; }
    const QString& GetFitParamAlias() const { return m_names.second; }
    // The alias when set, else the parameter's name.
    QString GetDisplayName() const;
    // Takes the alias; true when it differs (the caller recalculates).
    bool SetFitParamAlias(const QString& alias);

    // Of the source kinetic fit: its range number (-1 without), settings and fit type; nil/ftUndef without it.
    int32_t GetRangeID() const;
    const TKinFitObj* GetKinFitSettings() const;
    TFitType GetSourceFitType() const;

    void Calculate() override;
    // The source's settings text, "#", the parameter's name.
    QString GetSettingsText() const override;
    bool SaveToXML(pugi::xml_node node) const override;
    TProcessSettings GetSettings() const override { return &m_names; }

private:
    const TKineticFitProcess* FitSource() const;

    std::pair<QString, QString> m_names;
};

} // namespace kivo
