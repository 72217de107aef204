#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

QString TWalker::Reopen()
{
    const std::vector<int32_t> open = OpenRuns();
    if (open.empty() || open.size() > 3)
        return {};
    std::map<int32_t, QStringList> saved;
    std::map<int32_t, std::map<QString, QHash<QString, double>>> results;
    for (const int32_t run : open) {
        if (!SwitchTo(run))
            return {};
        if (!TriggerIfEnabled(TestRunCommand::SaveTestRunSettings))
            return {}; // signed, or nothing to save
        saved[run] = ProcessCaptions();
        results[run] = Results();
    }
    W().form->Controller().Closer().CloseAllTestRuns(false);
    QApplication::processEvents();
    if (!OpenRuns().empty())
        return QStringLiteral("reopen: Close All left runs open");
    for (const auto& [run, captions] : saved) {
        // A run saved comes back: a question on the way is answered to open it.
        m_boxes->Forced.insert(QStringLiteral("Open Test Run"), QStringLiteral("Yes"));
        const QString error = OpenFromManager(run);
        m_boxes->Forced.clear();
        if (!error.isEmpty())
            return error;
        if (CurrentRun() != run)
            return QStringLiteral("reopen: run %1 was saved, but does not open again (last box: %2)")
                .arg(run)
                .arg(m_boxes->Last);
        const QStringList now = ProcessCaptions();
        if (now != captions)
            return QStringLiteral("reopen: run %1 came back with other calculations\n  saved: %2\n  now: %3")
                .arg(run)
                .arg(captions.join(QStringLiteral(" | ")), now.join(QStringLiteral(" | ")));
        // The same settings compute the same results.
        const std::map<QString, QHash<QString, double>> again = Results();
        for (const auto& [caption, values] : results[run]) {
            const auto it = again.find(caption);
            if (it == again.end())
                return QStringLiteral("reopen: run %1 lost the results of %2").arg(run).arg(caption);
            for (auto v = values.begin(); v != values.end(); ++v)
                if (!it->second.contains(v.key()))
                    return QStringLiteral("reopen: run %1 lost %2 of well %3").arg(run).arg(caption, v.key());
                else if (std::abs(it->second[v.key()] - v.value()) > 1e-9 * std::max(1.0, std::abs(v.value())))
                    return QStringLiteral("reopen: run %1 computes %2 = %3 for well %4, saved with %5")
                        .arg(run)
                        .arg(caption)
                        .arg(it->second[v.key()], 0, 'g', 10)
                        .arg(v.key())
                        .arg(v.value(), 0, 'g', 10);
            Figures.ResultsCompared += int(values.size());
        }
    }
    return {};
}

std::map<QString, QHash<QString, double>> TWalker::Results() const
{
    std::map<QString, QHash<QString, double>> results;
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr))) {
        auto* node = static_cast<TWorkflowNode*>(child);
        if (!node->NodeProcess || node->NodeProcess == W().Raw() || !node->DataList() || node->DataList()->Temperature)
            continue;
        if (QHash<QString, double> values = EndPointValues(*node); !values.isEmpty())
            results.emplace(NodePath(*node), std::move(values));
    }
    return results;
}

QStringList TWalker::ProcessCaptions() const
{
    QStringList captions;
    for (int i = 0; Chain() && i < W().Processes(); ++i)
        captions << GetProcessCaption(Chain()->GetProcessByIndex(i), false);
    return captions;
}

TChartShown TWalker::ChartShown(TPageIndex page)
{
    TChartShown shown;
    QTabWidget& tabs = *W().form->WorkingPages();
    if (!tabs.isTabVisible(int(page)) || !tabs.isTabEnabled(int(page)))
        return shown;
    ShowPage(page);
    auto* chart = dynamic_cast<TCurveController*>(W().form->PageChart(page));
    if (!chart)
        return shown;
    // A page shown fills its chart once the window is idle: a moment for it. A chart left empty shows no curves.
    shown.Shown = true;
    if (!QTest::qWaitFor([chart] { return !chart->Axes.empty() && chart->Axes.front()->Axis; }, 2000)) {
        shown.Curves = 0;
        return shown;
    }
    TChartAxis* axis = chart->Axes.front()->Axis;
    shown.Visible = axis->Visible();
    shown.Automatic = axis->Scale().Automatic;
    axis->GetRange(shown.Minimum, shown.Maximum);
    shown.Curves = int(chart->GetChart()->SeriesList().size());
    return shown;
}

QStringList TWalker::CheckedLists()
{
    static constexpr std::array<std::tuple<TPageIndex, uint8_t, const char*>, 4> pages {{
        {TPageIndex::Signal, dmSignalCurves, "signal"},
        {TPageIndex::Spectrum, dmSpectrum, "spectrum"},
        {TPageIndex::Standards, dmStandardCurves, "standard-curve"},
        {TPageIndex::Enzyme, dmEnzymeKinetics, "enzyme"},
    }};
    QStringList checked;
    QTabWidget& tabs = *W().form->WorkingPages();
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    for (const auto& [page, mode, name] : pages) {
        if (!tabs.isTabVisible(int(page)) || !tabs.isTabEnabled(int(page)))
            continue;
        ShowPage(page);
        if (!QTest::qWaitFor([this, mode] { return W().Workflow().DisplayMode() == mode; }, 2000)) {
            checked << QStringLiteral("%1: tree offers the check boxes of mode %2")
                           .arg(QLatin1String(name))
                           .arg(W().Workflow().DisplayMode());
            continue;
        }
        for (TSelectableTreeNode* child : tree.Descendants(W().NodeOf(nullptr)))
            if (auto* node = static_cast<TWorkflowNode*>(child); node->Checkable && node->Checked)
                checked << QStringLiteral("%1: %2").arg(QLatin1String(name), NodePath(*node));
    }
    return checked;
}

TRunShown TWalker::ReadShown()
{
    TRunShown shown;
    // The pages a run offers follow the node selected: read from its raw data's. A chart page draws the nodes
    // below the selection it was filled for, and a click on a node refills none: the node is clicked on the plate
    // page, so that each chart page is shown anew for it (one already showing kept its earlier selection's curves).
    ShowPage(TPageIndex::Plate);
    if (!W().Click(W().Raw()) && m_verbose)
        std::fprintf(stderr, "  run %d: its raw data's node could not be clicked\n", CurrentRun());
    shown.Calculations = ProcessCaptions();
    shown.Results = Results();
    shown.Standards = ChartShown(TPageIndex::Standards);
    shown.Signal = ChartShown(TPageIndex::Signal);
    shown.Checked = CheckedLists();
    QString error;
    if (!m_prints->PdfToText.isEmpty() && RenderPrint(kStablePrintKinds, shown.Print, error) && !error.isEmpty())
        shown.Print = error;
    // What the time of printing and the user who prints write into the print is no part of the run.
    // The printing date is written out too ("17 Dec 2026"): a walk over midnight prints another.
    static const QRegularExpression clock(
        QStringLiteral("\\d{1,2}:\\d{2}|\\d{4}-\\d{2}-\\d{2}|\\d{1,2}[./]\\d{1,2}[./]\\d{2,4}|\\d{1,2} "
                       "[A-Z][a-z]{2} \\d{4}|User: "));
    // An axis's labels may be spaced anew for the chart's size: lines of numbers only, with their time or
    // wavelength units, are left out.
    static const QRegularExpression numbers(QStringLiteral("^([0-9.E+-]+|min|s|ms|h|nm| )*$"));
    QStringList lines = shown.Print.split(QLatin1Char('\n'));
    lines.removeIf(
        [](const QString& line) { return clock.match(line).hasMatch() || numbers.match(line.trimmed()).hasMatch(); });
    shown.Print = lines.join(QLatin1Char('\n'));
    return shown;
}

QString TWalker::StoredText(int32_t run)
{
    IKivoFormSettings* settings = GetKivoFormSettings();
    const std::optional<QStringList> lines
        = settings ? settings->GetTestRunSettingsText(QString::number(run)) : std::nullopt;
    return lines ? lines->join(QLatin1Char('\n')) : QString();
}

QString TWalker::CloseAndReopen(uint32_t arg)
{
    // Fewer than two runs open: runs opened first, so the box asks.
    for (uint32_t more = 0; more < 2 && OpenRuns().size() < 2; ++more)
        if (QString error = OpenFromManager(WalkRuns()[(arg / 2 + more * 5) % WalkRuns().size()]); !error.isEmpty())
            return error;
    const std::vector<int32_t> open = OpenRuns();
    const int32_t current = CurrentRun();
    if (open.size() < 2 || open.size() > 4 || current < 0)
        return {};
    const bool saveAll = arg % 2 == 0;
    const bool limited = IsExecuteOnly();
    std::vector<int32_t> order;
    for (const int32_t run : open)
        if (run != current)
            order.push_back(run);
    order.push_back(current); // the current run last, as the user left it
    std::map<int32_t, TRunShown> shown;
    std::map<int32_t, QString> stored;
    std::set<int32_t> saved; // the runs whose settings Save All saves: those the user may save (not signed ones)
    for (const int32_t run : order) {
        if (!SwitchTo(run))
            return {};
        shown[run] = ReadShown();
        if (m_verbose)
            std::fprintf(stderr, "  run %d before: signal curves %d, axis %g..%g, lists checked: %s\n", run,
                shown[run].Signal.Curves, shown[run].Signal.Minimum, shown[run].Signal.Maximum,
                qPrintable(shown[run].Checked.join(QStringLiteral(" | "))));
        stored[run] = StoredText(run);
        if (saveAll && !limited && EnabledAction(TestRunCommand::SaveTestRunSettings))
            saved.insert(run);
    }
    const TFileSnapshot files = limited ? SnapshotFiles() : TFileSnapshot {};
    const QString answer = saveAll ? QStringLiteral("Save All") : QStringLiteral("Save None");
    m_boxes->Forced.insert(QStringLiteral("Close All Testruns"), answer);
    // With one run to save, or none, it alone is asked.
    m_boxes->Forced.insert(QStringLiteral("Save changes?"), saveAll ? QStringLiteral("Yes") : QStringLiteral("No"));
    const bool triggered = TriggerIfEnabled(CalcCommand::CloseAll);
    m_boxes->Forced.clear();
    if (!triggered)
        return {};
    if (!OpenRuns().empty())
        return QStringLiteral("closereopen: Close All answered %1 left runs open").arg(answer);
    if (limited)
        if (QString changed = FileChanges(files, SnapshotFiles()); !changed.isEmpty())
            return QStringLiteral("refused: Close All > %1 by an execute-only user changed files: %2")
                .arg(answer, changed);
    for (const int32_t run : order)
        if (!saved.contains(run) && StoredText(run) != stored[run])
            return QStringLiteral("closereopen: Close All > %1 changed the stored settings of run %2")
                .arg(answer)
                .arg(run);
    return ReopenAndCompare(order, answer, saved, shown, stored);
}

QString TWalker::ReopenAndCompare(const std::vector<int32_t>& order, const QString& answer,
    const std::set<int32_t>& saved, const std::map<int32_t, TRunShown>& shown, const std::map<int32_t, QString>& stored)
{
    std::vector<int32_t> reopened;
    for (const int32_t run : order) {
        // A run whose settings were saved comes back: a question on the way is answered to open it.
        if (saved.contains(run))
            m_boxes->Forced.insert(QStringLiteral("Open Test Run"), QStringLiteral("Yes"));
        const QString error = OpenFromManager(run);
        m_boxes->Forced.clear();
        if (!error.isEmpty())
            return error;
        if (CurrentRun() == run)
            reopened.push_back(run);
        else if (saved.contains(run))
            return QStringLiteral("closereopen: run %1 was saved by Close All > %2, but does not open again (last box: "
                                  "%3)")
                .arg(run)
                .arg(answer, m_boxes->Last);
    }
    std::vector<std::pair<int32_t, QString>> with;
    for (const int32_t run : reopened)
        with.emplace_back(run, StoredText(run));
    for (const int32_t run : reopened) {
        if (!SwitchTo(run))
            return QStringLiteral("closereopen: run %1, opened again, cannot be made current").arg(run);
        const TRunShown now = ReadShown();
        const bool saves = saved.contains(run);
        const auto last = m_lastSaved.find(run);
        // After Save None, a run shown as it was last saved from the same settings, among the same runs with the
        // same settings: the lists checked are those with display rows, which the window's runs share.
        const bool asSaved
            = last != m_lastSaved.end() && last->second.Stored == stored.at(run) && last->second.With == with;
        const TRunShown* expected = saves ? &shown.at(run) : asSaved ? &last->second.Shown : nullptr;
        if (m_verbose)
            std::fprintf(stderr,
                "  run %d %s: %lld calculations, standard curves %d, signal curves %d, lists checked: %s; %lld "
                "lines printed\n",
                run, expected ? "compared" : "reopened", qsizetype(now.Calculations.size()), now.Standards.Curves,
                now.Signal.Curves, qPrintable(now.Checked.join(QStringLiteral(" | "))),
                qsizetype(now.Print.count(QLatin1Char('\n'))));
        if (expected) {
            ++Figures.RunsCompared;
            if (const QStringList differences = ShownDifferences(*expected, now); !differences.isEmpty())
                return QStringLiteral("closereopen: run %1 after Close All > %2 shows %3 what it %4:\n  %5")
                    .arg(run)
                    .arg(answer, saves ? QStringLiteral("not") : QStringLiteral("other than"),
                        saves ? QStringLiteral("showed") : QStringLiteral("was last saved as"),
                        differences.join(QStringLiteral("\n  ")));
        }
        m_lastSaved[run] = {now, StoredText(run), with};
    }
    return {};
}

} // namespace kivo::walk
