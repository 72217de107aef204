#pragma once
// The main window's signal chart (TSignalCurveController): kinetic signals of wells over time, each curve on the
// vertical axis of its value kind (made on first use, with its own colour and scaling), times shown in the unit
// that suits them, and single cycles of a well switched off and on by clicking their points (the flags live in
// the evaluation data).

#include "charts/ChartContracts.h"
#include "charts/widgets/CurveController.h"

#include "core/BaseClasses.h"
#include "core/NumberFormats.h"

#include <QString>

#include <cstdint>

namespace kivo {

class TEvaluationData;

class TSignalCurveController : public TCurveController {
public:
    explicit TSignalCurveController(TChart* chart);
    ~TSignalCurveController() override;

    // Adds one curve; nothing without points, or without data when no axis of its kind exists yet. color: the
    // colour of a maximum-slope line (NoLineColor: its own) in, the colour of an ordinary curve out.
    void AddSignalCurve(const TCurveValues& values, const QString& title, quint32& color);
    // The bottom axis title: its text before " in ", then " in " and the time unit.
    void UpdateTimeAxisTitle();
    // Selects the first curve of that data.
    void SelectCurveOfData(const TEvaluationData* data);

    bool IsPointActive(const TCurveRecord& rec, int32_t index) override;
    void SetPointActive(const TCurveRecord& rec, int32_t index, bool active) override;
    void InitAxes(bool unregister) override;

    // The measurement type whose captions the value axes take.
    TMessTypID MessType = MESSID_FLUO1;

private:
    // The time unit of the x axis for curves up to totalSeconds long.
    void chooseTimeUnit(double totalSeconds);
    TAxisReference* addValueAxis(const TCurveValues& values);

    double m_longestTime = 0;
};

} // namespace kivo
