/*
 * Setters write public fields and getters read them back, so a test can seed a state, run a
 * restore or a collect against the host and compare the fields afterwards. Handlers change no
 * state; they append a line to Calls, which makes their order checkable. A few of those lines also
 * carry the row mode in force at that moment. The node type below is a plain value holder which
 * the host touches only when it assigns a row.
 */
#pragma once
// A main window for the settings registry's tests: it keeps the control states the groups read and write, and
// records the handlers a restore runs, in order. Installed while it lives.

#include "settings/KivoFormHost.h"
#include "settings/SettingsContracts.h"

#include "core/GlobalPaths.h"

#include <QStringList>

#include <cmath>

namespace kivo::test {

class RecordingFormHost : public IKivoFormHost {
public:
    RecordingFormHost()
    {
        // Four group checks and three spectrum checks start unchecked. The setters replace the
        // whole vector, so afterwards its size is whatever the caller passed.
        Controls.IntervalGroup = {false, false, false, false};
        Controls.SpectrumIntervals = {false, false, false};
        for (int i = 0; i < 4; ++i)
            Rows.AddRow(0, true);
        // Positions are assigned in a second pass, once all four rows exist. Row i gets position
        // i, so the display order starts as 0, 1, 2, 3.
        for (int i = 0; i < 4; ++i)
            Rows.SetPosition(i, i);
    }
    ~RecordingFormHost() override = default;

    // Returned by value: a snapshot taken before a restore does not follow later changes to
    // Controls.
    TViewModeControls GetViewModeControls() const override { return Controls; }
    // Stores the mode and records nothing; the switch itself shows up only through
    // ChangeViewClick.
    void SetViewMode(int32_t mode) override { Controls.ViewMode = mode; }
    void ChangeViewClick() override { Calls.append(QStringLiteral("ChangeViewClick")); }
    // The table and the other view keep separate cycle numbers, so setting one leaves the other as
    // it was.
    void SetCycleNumbers(bool table, int32_t number) override
    {
        (table ? Controls.TCycleNr : Controls.CycleNr) = number;
    }
    void SetAllCycles(bool checked) override { Controls.AllCycles = checked; }
    // The second argument is dropped, so a test cannot tell from this host which value it had.
    void SetIntervalGroupChecks(const std::vector<bool>& checks, bool) override { Controls.IntervalGroup = checks; }
    void SetSpectrumIntervalChecks(const std::vector<bool>& checks) override { Controls.SpectrumIntervals = checks; }
    void SetOnlyUsedWells(bool checked) override { Controls.OnlyUsedWells = checked; }
    void SetLegendInHeader(bool checked) override { Controls.ShowLegendInHeader = checked; }
    void SetLegendInFirstCol(bool checked) override { Controls.DrawLegendInFirstCol = checked; }
    void SetShowWellScan(bool show) override { Controls.ShowWellScan = show; }
    void BWellScanMClick() override { Calls.append(QStringLiteral("BWellScanMClick")); }
    void SetSpectrumSelection(bool plate, int32_t index) override
    {
        (plate ? Controls.ShowSpectrumMV : Controls.ShowSpectrumTV) = index;
    }
    void RGDataOrSpectrumChanged(bool plate) override
    {
        Calls.append(
            plate ? QStringLiteral("RGDataOrSpectrumChanged MV") : QStringLiteral("RGDataOrSpectrumChanged TV"));
    }
    void SetZoomValue(int32_t value) override { Controls.ZoomFactor = value; }
    void ZoomValueChange() override { Calls.append(QStringLiteral("ZoomValueChange")); }
    // Hands out the stored object itself, so changes a group makes to the rows are visible in Rows
    // at once.
    TRows& DisplayRows() override { return Rows; }

    TPlateColorSettings GetPlateColorSettings() const override { return Colors; }
    void SetPlateColorSettings(const TPlateColorSettings& settings) override { Colors = settings; }
    QString GetZoomText() const override { return ZoomText; }
    void SetZoomText(const QString& text) override { ZoomText = text; }
    TCellArray GetCheckedFilterWells() const override { return FilterWells; }
    // Replaces the whole selection instead of adding to it; an empty list clears it.
    void CheckFilterWells(const TCellArray& wells) override { FilterWells = wells; }

    QString GetActivePageName() const override { return ActivePage; }
    // An unknown name returns false and leaves ActivePage as it was. With the default Pages,
    // "TableView" is accepted and "Gone" is not; a test may extend Pages to accept more.
    bool ShowPageByName(const QString& name) override
    {
        if (!Pages.contains(name))
            return false;
        ActivePage = name;
        return true;
    }
    // Counted apart from Calls, so exact comparisons of the handler order are not disturbed by it.
    void ClearProtocolScrollToTop() override { ++ProtocolScrollWaitsEnded; }
    int ProtocolScrollWaitsEnded = 0;

    TWellScanState GetWellScanState() const override { return WellScan; }
    void SetWellBorder(double diameter) override { WellScan.WellBorder = diameter; }
    // Takes over everything from t except the border and the method, which have setters of their
    // own. With a border of 6.0 set earlier and 0 in t, the border stays 6.0, whichever setter
    // runs first.
    void SetWellScanThresholds(const TWellScanState& t) override
    {
        const double border = WellScan.WellBorder;
        const uint8_t method = WellScan.Method;
        WellScan = t;
        WellScan.WellBorder = border;
        WellScan.Method = method;
    }
    void SetWellScanMethod(uint8_t method) override { WellScan.Method = method; }
    void WellThresholdsChanged() override { Calls.append(QStringLiteral("WellThresholdsChanged")); }
    // The process is ignored: one set of points serves every process, so a test with several
    // processes sees them share it.
    TWellScanSettingArray GetExcludedScanPoints(TEvaluationProcess*) override { return ScanPoints; }
    void ApplyExcludedScanPoints(TEvaluationProcess*, const TWellScanSettingArray& points) override
    {
        ScanPoints = points;
    }

    void FillSpectrumSelection() override { Calls.append(QStringLiteral("FillSpectrumSelection")); }
    // A bool is formatted as a number, so expected texts end in 1 or 0, not in true or false.
    void SetTableFilterEnabled(bool enabled) override
    {
        Calls.append(QStringLiteral("SetTableFilterEnabled %1").arg(enabled));
    }
    void SetRowAssignMode(int32_t mode) override { RowMode = mode; }
    int32_t GetRowAssignMode() const override { return RowMode; }
    // SetRowAssignMode leaves no entry of its own. The mode printed here is therefore what shows
    // whether it was set before the rebuild or after it.
    void RebuildTestRunTree(bool reuse) override
    {
        Calls.append(QStringLiteral("RebuildTestRunTree %1 (row mode %2)").arg(reuse).arg(RowMode));
    }
    void SetNewNodeFlag(bool set) override { Calls.append(QStringLiteral("SetNewNodeFlag %1").arg(set)); }
    void InvalidatePlateCache() override { Calls.append(QStringLiteral("InvalidatePlateCache")); }
    void AddProcessNode(TEvaluationProcess*) override { Calls.append(QStringLiteral("AddProcessNode")); }
    void UpdateStandardsPage() override { Calls.append(QStringLiteral("UpdateStandardsPage")); }
    void UpdateEnzymKinPage() override { Calls.append(QStringLiteral("UpdateEnzymKinPage")); }
    void WarnRangeOverlapsBaseline() override { Calls.append(QStringLiteral("WarnRangeOverlapsBaseline")); }
    void KineticFitResultsCreated(TEvaluationProcess*) override
    {
        Calls.append(QStringLiteral("KineticFitResultsCreated"));
    }
    void SetNodeSettingsRegistered(bool registered) override
    {
        Calls.append(QStringLiteral("SetNodeSettingsRegistered %1 (row mode %2)").arg(registered).arg(RowMode));
    }
    // Goes straight to the node; the result is read from the node's row, not from this host.
    void AssignNodeRow(INodeSettings* node, int32_t row) override { node->SetRowValue(row); }

    TViewModeControls Controls;
    TRows Rows;
    TPlateColorSettings Colors;
    QString ZoomText = QStringLiteral("100%");
    TCellArray FilterWells;
    QStringList Pages {QStringLiteral("MicroPlateView"), QStringLiteral("TableView")};
    QString ActivePage;
    TWellScanState WellScan;
    TWellScanSettingArray ScanPoints;
    int32_t RowMode = 0;
    QStringList Calls;

private:
    // Declared after the data members, so they are constructed before the host becomes reachable
    // and are destroyed only after it has been withdrawn.
    TScopedInstall<IKivoFormHost> m_install {KivoFormHostInstance(), this};
};

// A workflow node as the groups see it.
class FakeNode : public INodeSettings {
public:
    QString GetNodeSettingsId() const override { return Id; }
    int32_t GetRowValue() const override { return Row; }
    void SetRowValue(int32_t row) override { Row = row; }
    bool GetSelected() const override { return Selected; }
    void SetSelected(bool selected) override { Selected = selected; }
    // Returned by reference: edits land directly in Column.
    TColSettingsObj& ColumnSettings() override { return Column; }
    TNumberFormatRec GetNumberFormat() const override { return Format; }
    void SetNumberFormat(const TNumberFormatRec& format) override { Format = format; }
    QString GetNodeCaption() const override { return Caption; }
    QStringList GetAncestorCaptions() const override { return Ancestors; }
    QString GetProcessPath() const override { return Path; }
    bool IsOnPlateManager() const override { return OnPlates; }
    bool IsRowCapable() const override { return RowCapable; }
    bool HasFormatData() const override { return Data; }

    QString Id = QStringLiteral("N1");
    // Starts below the first row, so a test can tell an assigned row 0 from no assignment.
    int32_t Row = -1;
    bool Selected = false;
    TColSettingsObj Column;
    TNumberFormatRec Format;
    QString Caption = QStringLiteral("Blank corrected (A)");
    QStringList Ancestors;
    QString Path;
    bool OnPlates = true;
    bool RowCapable = true;
    bool Data = true;
};

} // namespace kivo::test
