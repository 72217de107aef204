#pragma once
// What the curve-fitting kinds share. TFitCalcProcessBase: the fit's name, method and type, the fitted curve, the
// fit results and fit states per group (per well for a kinetic curve fit), and a wait box while the process
// recalculates. TFitCalcProcess: the results per plate group (GroupResults) with the accessors that the chart page,
// the fit result windows, the exports and the process manager's error report read.
//
// The base is a ranged process: kinds on a range of cycles pass one (nil: a new range over all cycles), the
// others pass none and then write and observe no range. Main thread only.

#include "core/boxes/ProgressBoxes.h"
#include "engine/EvaluationProcess.h"
#include "model/CurveFitInterface.h"

#include <QString>

#include <vector>

namespace kivo {

class TFitCalcProcessBase : public TRangeBasedProcess {
public:
    // Title and text of the wait box of Recalculate.
    static const QString WaitTitle;
    static const QString WaitText;

    virtual QString GetFitName() const = 0;
    virtual QString GetFitMethod() const = 0;
    virtual TFitType GetFitType() const = 0;
    // The fitted curve of the group (well) of the last channel/chromatic record of those names between the
    // bounds: 0 when at least one point was computed, else 1.
    virtual int GetFitCurve(const QString& channel, const QString& chromatic, int index, double lowerX, double upperX,
        TDArray& x, TDArray& y) const = 0;
    // The parameter table (nil: none; it belongs to the process's result object and lives until the next fit),
    // the equation text and the name of the group (well).
    virtual void GetFitResult(const QString& channel, const QString& chromatic, int index, IFitParameterTable*& table,
        QString& equation, QString& name) const = 0;
    // The fit state: an index of FitErrorTexts, FitStateNoError without error.
    virtual int GetFitErrorCode(int index) const = 0;
    // The groups (wells) with a result record.
    virtual int GetGroupCount() const = 0;
    virtual QString GetGroupName(int index) const = 0;

    // The ID of the source process held; -1 without one. Stored as "BasedOnProcID".
    int32_t GetSourceID() const;
    // Calculate and SourceChanged to every observer, under a wait box and the wait cursor unless a box is shown
    // already (the kinetic fit shows its own), and under the calculation guard. Only the box opened here is
    // closed here. No events are pumped.
    void Recalculate(int32_t id = -1) override;
    // Every group (well) with its state, in order.
    std::vector<TFitGroupState> GetFitStates() const override;

    // The box shown while the process calculates; nil when none.
    TProgressBox* BusyWindow() const { return m_busyWindow.get(); }

protected:
    // A process without range on the source of that ID; the source is looked up now when the chain is ready,
    // else at the first calculation.
    TFitCalcProcessBase(TProcessChain* chain, TProcessType type, int32_t basedOnProcID);
    // The same on the range (nil: a new range over all cycles of the chain), which it observes.
    TFitCalcProcessBase(TProcessChain* chain, TProcessType type, int32_t basedOnProcID, TRange* range);
    // The curve's y values as the source's display shows them (mOD or % transmission of an absorbance run).
    void TransformCurveValues(TDArray& y) const;

    TProgressBoxPtr m_busyWindow;
};

// The fit groups of a process, as the views ask for them.
class IFitGroups {
public:
    virtual ~IFitGroups() = default;
    virtual bool IsGroupDisplayed(int index) const = 0;
    virtual QString GetGroupName(int index) const = 0;
    virtual int GetGroupCount() const = 0;
    virtual int GetValidGroupCount() const = 0;
    virtual bool GroupHasResults(int index) const = 0;
};

// A fit kind with one result record per channel/chromatic and plate group. The records' hasResult is the
// group's display flag ("the chart shows its curve"). The accessors read the first channel/chromatic record unless
// said otherwise; an index out of range gives the "none" value (0, empty, false).
class TFitCalcProcess : public TFitCalcProcessBase, public IFitGroups {
public:
    const TResultRecChromArray& GroupResults() const { return m_groupResults; }

    int GetGroupCount() const override;
    QString GetGroupName(int index) const override;
    int GetFitErrorCode(int index) const override;
    // Of the last record of those names whose groups reach the index. Without a result object the equation is
    // "No Concentrations" when the group has no standards, else empty; the table only of a valid result.
    void GetFitResult(const QString& channel, const QString& chromatic, int index, IFitParameterTable*& table,
        QString& equation, QString& name) const override;

    bool IsGroupDisplayed(int index) const override;
    // The group indices of the first record for which GroupHasResults holds.
    int GetValidGroupCount() const override;
    // The group has standard points in any channel/chromatic record.
    bool GroupHasResults(int index) const override;
    // In every record that has the group.
    virtual void SetGroupDisplayed(int index, bool displayed);

    // The group record of that index in the last record of those names whose groups reach it; nil when none.
    const TResultRecGrp* FindGroupRecord(const QString& channel, const QString& chromatic, int index) const;

    static const QString NoConcentrationsText;

protected:
    using TFitCalcProcessBase::TFitCalcProcessBase;

    // The group record of the first channel/chromatic record; nil out of range.
    const TResultRecGrp* FirstRecordGroup(int index) const;
    // Copies of the group record's points (y as fitted), names, deviations, name and cells; false when there is
    // no such record.
    bool CopyGroupCurveData(const QString& channel, const QString& chromatic, int index, TDArray& x, TDArray& y,
        QStringList& names, TDArray& deviations, QString& groupName, TCellArrayArray& cells) const;
    // The display flags as "DisplayGroups" stores them: "1"/"0" per group of the first record, "1" without
    // records. Applying sets group i from character i.
    QString DisplayGroupsText() const;
    void ApplyDisplayGroups(const QString& text);

    TResultRecChromArray m_groupResults;
};

} // namespace kivo
