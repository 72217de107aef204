/*
 * Stands in for the chart dialogs and shows nothing: hook calls are appended to one list with
 * their name, controller and whatever axis or flag they carry. Names() and Count() query that list
 * by name, so a test drives a controller first and checks the sequence afterwards. The axis
 * settings call also keeps its request and its load callback, and a later such call replaces both.
 */
#pragma once
// A dialog hook that records what the curve controllers ask of the axis and curves dialogs, installed while it
// lives; the axis dialog's load event is kept so a test can fire it.

#include "charts/ChartDialogHook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kivo::test {

class RecordingChartDialogs : public IChartDialogHook {
public:
    // Members a call does not supply keep their defaults, so CloseChartDialogs is recorded with a
    // null controller. The pointers are not owned.
    struct Call {
        QString What;
        IChartCurveController* Controller = nullptr;
        TAxisReference* Axis = nullptr;
        bool Flag = false;
    };

    void ShowAxisSettingsDialog(IChartCurveController* controller, const TAxisDialogRequest& request,
        std::function<void(int32_t)> onLoadAxisData) override
    {
        Calls.push_back({QStringLiteral("ShowAxisSettingsDialog"), controller, nullptr, request.HorizontalPage});
        LastRequest = request;
        LoadAxisData = std::move(onLoadAxisData);
    }
    void ShowCurvesSettingsDialog(IChartCurveController* controller, bool editLegend) override
    {
        Calls.push_back({QStringLiteral("ShowCurvesSettingsDialog"), controller, nullptr, editLegend});
    }
    void CloseChartDialogs() override { Calls.push_back({QStringLiteral("CloseChartDialogs")}); }
    void ResetAxisDialog(IChartCurveController* controller) override
    {
        Calls.push_back({QStringLiteral("ResetAxisDialog"), controller});
    }
    void ShowAxisData(IChartCurveController* controller, TAxisReference* axis) override
    {
        Calls.push_back({QStringLiteral("ShowAxisData"), controller, axis});
    }
    void ReloadAxisDialog(IChartCurveController* controller, TAxisReference* axis) override
    {
        Calls.push_back({QStringLiteral("ReloadAxisDialog"), controller, axis});
    }
    void AddAxisEntry(IChartCurveController* controller, const QString& entry) override
    {
        // The entry becomes part of the recorded name: entry "X" is counted only under
        // "AddAxisEntry X".
        Calls.push_back({QStringLiteral("AddAxisEntry ") + entry, controller});
    }
    void RefreshAxisDialog(IChartCurveController* controller) override
    {
        Calls.push_back({QStringLiteral("RefreshAxisDialog"), controller});
    }
    void ReleaseChartDialogs(IChartCurveController* controller) override
    {
        Calls.push_back({QStringLiteral("ReleaseChartDialogs"), controller});
    }

    QStringList Names() const
    {
        QStringList names;
        for (const Call& call : Calls)
            names << call.What;
        return names;
    }
    int Count(const QString& what) const { return int(Names().count(what)); }

    std::vector<Call> Calls;
    TAxisDialogRequest LastRequest;
    // Empty until an axis settings call arrives; invoking it before that throws
    // std::bad_function_call.
    std::function<void(int32_t)> LoadAxisData;

private:
    // Declared last, so the recorded lists exist before the hook is installed and are destroyed
    // only after it is taken out.
    TScopedGuiSlot<IChartDialogHook> m_install {Gui().ChartDialogs, this};
};

} // namespace kivo::test
