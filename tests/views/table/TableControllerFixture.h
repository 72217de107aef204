/*
 * Sets up a table controller with known values so that tests can compare what it shows. The run
 * opened in the manager holds the wells and samples, the source answers requests for values, and
 * the row collection describes the single data column; SetUp prepares the run and the rows first
 * and then attaches the controller. It does not call Rebuild, so a test does this itself before it
 * reads the table. The helpers look up columns by caption and return texts in display order.
 */
#pragma once
// The table view controller over a real chain, for the controller's and the widget's tests: three samples in
// triplicates and one data column.

#include "core/formats/NumberFormats.h"
#include "engine/ProcessChain.h"
#include "tools/harness/EngineTestRuns.h"
#include "views/table/TableViewController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kivo::test {

// One value per well and line: row * 10 + column.
class TableFixtureSource : public IPlateDataSource {
public:
    // Both indices count from 1, as well A1 is expected to show 11; B3 gives 2 * 10 + 3 = 23. The
    // caller sizes lines, and each line gets one more cell, so rowContent needs an entry for every
    // line.
    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent, double&,
        double&, bool&, bool, bool, bool, uint8_t, int32_t) override
    {
        groupColorIndex = 0;
        for (size_t j = 0; j < lines.size(); ++j) {
            rowContent[j] = CONTID_SAMPLE;
            auto cell = std::make_shared<TValue>();
            cell->Value = double(row * 10 + col);
            cell->Used = true;
            cell->NumberFormat = InitNumberFormat(vRawData, tpRawData);
            lines[j].push_back({cell});
        }
        return true;
    }
    std::optional<QStringList> GetWellInfos(int32_t, int32_t, int32_t) override { return std::nullopt; }
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }
};

class TableFixtureRow : public IInfoObject, public ITableRowObject {
public:
    TColSettingsObj settings;
    void GetInfoText(QString& text) override { text.clear(); }
    TNoRefCountInterfacedObject* GetInfoObject() override { return nullptr; }
    void SetDestroyNotify(const void*, TInfoDestroyNotify) override { }
    TEvaluationProcess* TableRowProcess() const override { return nullptr; }
    const TEvaluationDataList* TableRowData() const override { return nullptr; }
    // Hands out a reference to the member, so this object must outlive whoever keeps it.
    TColSettingsObj& TableRowSettings() override { return settings; }
};

// Three samples in triplicates (X1 in row A, X2 in row B, X10 in row C, columns 1 to 3) on a 96-well plate; the
// table of the current chain with one data column "Raw data".
class TableControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNumberFormats();
        for (int i = 0; i < 4; ++i) {
            // The copy must be taken before the reset on the next line, otherwise TearDown would
            // write defaults back.
            saved[i] = *wellSettings[i];
            *wellSettings[i] = TColSettingsObj();
            // Distinct positions keep the well columns in the array's order; equal ones would
            // place a later column first.
            wellSettings[i]->Position = i;
        }
        manager.OpenRun(TestRunBuilder(96)
                            .Content("A", "X1", {"A01", "A02", "A03"})
                            .Content("A", "X2", {"B01", "B02", "B03"})
                            .Content("A", "X10", {"C01", "C02", "C03"})
                            .Build());
        rows.AddRow(0x10, true);
        rows.SetRow(0, true, &object);
        rows.SetTitle(0, QStringLiteral("Raw data"));
        controller.Attach(&source, &rows);
        controller.SetCycleBoxes(boxes());
        // Installed last, so that changes reported during the set-up are not counted.
        controller.SetOnChanged([this] { ++changes; });
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            *wellSettings[i] = saved[i];
    }
    TTableCycleBoxes boxes()
    {
        TTableCycleBoxes b;
        // Both callbacks work on the fixture's groups member, so what the controller writes is
        // what it reads back next and what a test can inspect.
        b.GetIntervalGroups = [this] { return groups; };
        b.SetIntervalGroups = [this](const TTableIntervalGroups& g) { groups = g; };
        return b;
    }
    QStringList column(const QString& caption) const
    {
        QStringList texts;
        int32_t item = -1;
        // The loop runs on after a match, so the last column with this caption wins, whereas
        // viewColumn returns the first. No match leaves item at -1.
        for (const TTableViewColumn& c : controller.Columns())
            if (c.Header.Caption == caption)
                item = c.Header.DataIndex;
        for (const TDisplayRow& row : controller.DisplayRows().Rows())
            texts << (row.IsGroup ? QStringLiteral("[") + row.Caption + QStringLiteral("]")
                                  : controller.List()->GetDisplayText(row.Record, item));
        return texts;
    }
    // Returns the place in Columns(), which can differ from the DataIndex that column() uses to
    // read a record; -1 if no caption matches.
    int32_t viewColumn(const QString& caption) const
    {
        for (size_t i = 0; i < controller.Columns().size(); ++i)
            if (controller.Columns()[i].Header.Caption == caption)
                return int32_t(i);
        return -1;
    }
    QStringList captions() const
    {
        QStringList out;
        for (const TTableViewColumn& c : controller.Columns())
            out << c.Header.Caption;
        return out;
    }

    TColSettingsObj* wellSettings[4] = {&TableViewWellRowSettings(), &TableViewWellColSettings(),
        &TableViewContentSettings(), &TableViewGroupSettings()};
    TColSettingsObj saved[4];
    ScopedProcessManager manager;
    TableFixtureSource source;
    TableFixtureRow object;
    TRows rows;
    TTableIntervalGroups groups {{"All Cycles"}, {""}, {false}};
    // Declared after the manager, source, object and rows, so it is destroyed before the things it
    // was attached to.
    kivo::TTableViewController controller;
    int changes = 0;
};

} // namespace kivo::test
