// Listing a test-run table of 2,000 runs as the list window does: one query over the fields of the 16 columns; and
// the whole reload of the window: the listing, the model's reset and a sort by date.
#include "app/mainwindow/testruns/TestRunListModel.h"
#include "bench/BenchSmoke.h"
#include "bench/GeneratedInstallation.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRunManager.h"
#include "readerlibs/dbfio/Dbfio.h"

#include <QDate>

#include <benchmark/benchmark.h>

using namespace kivo;

namespace TestRunListBench {

constexpr int kListedRuns = 2000;

// Appends copies of the first record with the following numbers until the table holds `runs` records.
bool FillTestRunTable(const std::string& path, int runs, std::string* error)
{
    dbfio::Table table;
    if (!table.open(path, true)) {
        *error = table.error();
        return false;
    }
    const std::string first(table.raw(0));
    const int numberField = table.fieldIndex("NR");
    const int dateField = table.fieldIndex("DATE");
    int next = 0;
    for (int i = 0; i < table.recordCount(); ++i)
        next = std::max(next, std::stoi(table.value(i, numberField)));
    while (table.recordCount() < runs) {
        const int record = table.appendRecord(first);
        // Dates scattered over ten years, so that the sort has work to do.
        const QDate date = QDate(2015, 1, 1).addDays((record * 7919) % 3650);
        if (record < 0 || !table.setNumber(record, numberField, ++next)
            || !table.setValue(record, dateField, date.toString(Qt::ISODate).toStdString())) {
            *error = table.error();
            return false;
        }
    }
    if (!table.flush() || !table.close()) {
        *error = table.error();
        return false;
    }
    return true;
}

// Runs the iterations over the manager of an installation with kListedRuns runs; body answers false when the runs
// were not listed.
template <class Body> void RunOverListedRuns(benchmark::State& state, Body body)
{
    const bench::GeneratedInstallation installation({}, [](const std::string& root, std::string* error) {
        return FillTestRunTable(root + "/Users/Operator1/Data/TESTRUN.DBF", kListedRuns, error);
    });
    if (!installation.Ok()) {
        state.SkipWithError(installation.Error().c_str());
        return;
    }
    ScopedScriptedMessageBoxes boxes;
    {
        TTestRunManager manager;
        for (auto _ : state)
            if (!body(manager)) {
                state.SkipWithError("the runs were not listed");
                break;
            }
    }
    FreeTestrunSemaMap();
}

void BM_ListTestRuns(benchmark::State& state)
{
    RunOverListedRuns(state, [](TTestRunManager& manager) {
        TADispDataRecord columns;
        uint8_t code = 99;
        TTestRuns rows;
        manager.GetTestRunList(columns, code, rows);
        benchmark::DoNotOptimize(rows.data());
        return code == 0 && rows.size() == size_t(kListedRuns);
    });
}
BENCHMARK(BM_ListTestRuns)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(1.0));

// The window's reload: the listing, the model's reset and a sort by date. Target: under 100 ms for the 2,000 runs.
void BM_ReloadAndSortTestRunList(benchmark::State& state)
{
    TTestRunListModel model;
    TTestRunSortProxy sorted;
    sorted.setSourceModel(&model);
    RunOverListedRuns(state, [&](TTestRunManager& manager) {
        TADispDataRecord columns;
        uint8_t code = 99;
        TTestRuns rows;
        manager.GetTestRunList(columns, code, rows);
        model.SetRows(std::move(columns), std::move(rows));
        sorted.sort(-1);
        sorted.sort(int(TTestRunColumn::Date), Qt::AscendingOrder);
        benchmark::DoNotOptimize(sorted.index(0, int(TTestRunColumn::Date)).data());
        return code == 0 && sorted.rowCount() == kListedRuns;
    });
}
BENCHMARK(BM_ReloadAndSortTestRunList)->Unit(benchmark::kMillisecond)->MinTime(kivo::bench::MinTime(1.0));

} // namespace TestRunListBench
