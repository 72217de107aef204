/*
 * Checks what must hold of the stored runs and of the main window while the walk goes on. Baseline
 * records each known run's hash result and audit trail and has to come first, as CheckRunsOnDisk
 * and CheckTrails compare against those records; CheckTrails also moves the trail records forward.
 * Check works from the engine's chains over the information panel to the tree, the plate and the
 * table, stopping at the first difference. What the window may still be catching up with is polled
 * by QTest::qWaitFor, which keeps events running meanwhile. The checks return an empty string when
 * all is well, otherwise a message that opens with the area concerned.
 */
#include "tools/kivo-walk/Walker.h"

namespace kivo::walk {

QString TWalker::Baseline()
{
    auto* runs = dynamic_cast<TTestRunManager*>(GetTestRunManager());
    if (!runs)
        return QStringLiteral("start: no test-run manager");
    // Set before the loop, since HashPasses looks for the runs under this path.
    m_runPath = runs->TestRunPath();
    SaveWalkLayouts();
    for (const int32_t run : KnownRuns()) {
        m_hashed[run] = HashPasses(run);
        m_trails[run] = GetBusinessLayer()->ReadAuditTrail(run);
    }
    return {};
}

// Maps a run on the first request and answers later ones from m_dumps, so the values are those of
// that first request even if the run has changed since.
const TDumpedRun& TWalker::Dumped(int32_t run)
{
    // An empty dump is kept too: a run that kivo-dump cannot map is tried and reported on stderr
    // once, and callers have to cope with its empty name and items.
    if (!m_dumps.contains(run)) {
        m_dumps.insert(run, DumpRun(m_dumpProgram, W().program.Root(), run));
        if (m_dumps[run].TestName.isEmpty())
            std::fprintf(stderr, "kivo-walk: kivo-dump maps nothing of run %d\n", run);
    }
    return m_dumps[run];
}

// Any answer but hcUnchanged counts as not passing, and so does a missing library manager.
bool TWalker::HashPasses(int32_t run) const
{
    IExpImpManager* libraries = GetExpImpManager();
    return libraries && libraries->CheckHashValue(m_runPath, run, 0) == hcUnchanged;
}

// Compares the runs on disk with the records without updating them, so repeated calls measure
// against the same state. Deleted runs are left out, as they have no files to hold to a record.
QString TWalker::CheckRunsOnDisk()
{
    for (const int32_t run : KnownRuns()) {
        if (m_deleted.contains(run))
            continue;
        // Only a run that passed when recorded can fail here; one whose hash was already wrong at
        // the start is not blamed on the walk.
        if (m_hashed[run] && !HashPasses(run))
            return QStringLiteral("hash: run %1 no longer passes its hash check").arg(run);
        const QString trail = GetBusinessLayer()->ReadAuditTrail(run);
        // A trail may only grow: the recorded text must be the beginning of the present one, so a
        // removed or altered entry shows as well as a shortened trail. Both excerpts go into one
        // arg call, which keeps a percent sign in the first from being taken for a place marker.
        if (!trail.startsWith(m_trails[run]))
            return QStringLiteral("audit: the audit trail of run %1 lost entries\n  before: %2\n  now: %3")
                .arg(run)
                .arg(m_trails[run].right(300), trail.right(300));
    }
    return {};
}

// Judges the entries a step added: none may be lost, a step that only looks may add none, and
// other steps may write only to runs they had to do with. openBefore must be taken before the
// step, as a run the step closed is no longer in OpenRuns afterwards.
QString TWalker::CheckTrails(StepKind kind, const std::vector<int32_t>& openBefore)
{
    // Steps that show, export or print a run's data; an entry after one of them is an error even
    // if the run is open.
    static const StepKind looking[] = {StepKind::ClickNode, StepKind::TreeKey, StepKind::Page, StepKind::Display,
        StepKind::Csv, StepKind::Workbook, StepKind::Print};
    const bool looks = std::find(std::begin(looking), std::end(looking), kind) != std::end(looking);
    const std::vector<int32_t> openAfter = OpenRuns();
    for (const int32_t run : KnownRuns()) {
        if (m_deleted.contains(run))
            continue;
        const QString trail = GetBusinessLayer()->ReadAuditTrail(run);
        if (trail == m_trails[run])
            continue;
        if (!trail.startsWith(m_trails[run]))
            return QStringLiteral("audit: the audit trail of run %1 lost entries\n  before: %2\n  now: %3")
                .arg(run)
                .arg(m_trails[run].right(300), trail.right(300));
        // What follows the recorded text is new: with 1200 characters recorded and 1350 now, the
        // last 150. The cut at 400 only keeps the message short.
        const QString added = trail.mid(m_trails[run].size()).left(400);
        // The manager window's steps write to the runs they select (a merge's target, a copy's source, an exported
        // run).
        const bool touched = kind == StepKind::Merge || kind == StepKind::ManagerMenu || kind == StepKind::ManagerKey
            || kind == StepKind::ManagerDelete || kind == StepKind::ExportImport || m_openedInStep.contains(run)
            || std::find(openBefore.begin(), openBefore.end(), run) != openBefore.end()
            || std::find(openAfter.begin(), openAfter.end(), run) != openAfter.end();
        if (looks || !touched)
            return QStringLiteral("audit: the step wrote to the audit trail of run %1, which it %2: %3")
                .arg(run)
                .arg(looks ? QStringLiteral("only looked at") : QStringLiteral("never had open"), added);
        // Reached only for accepted entries, so the next step is judged by its own. After a
        // failure the old record stays.
        m_trails[run] = trail;
    }
    return {};
}

// The order matters: later checks use the current chain and the tree nodes that earlier ones have
// established.
QString TWalker::Check()
{
    if (QApplication::activeModalWidget())
        return QStringLiteral("modal: a dialog stays open after the step: %1")
            .arg(QApplication::activeModalWidget()->windowTitle());
    const std::vector<int32_t> open = OpenRuns();
    IEngineProcessManager& engine = *GetEngineProcessManager();
    if (engine.GetChainCount() != int(open.size()))
        return QStringLiteral("chains: %1 chains for %2 open runs").arg(engine.GetChainCount()).arg(open.size());
    TWorkflowTreeDataSource& tree = *W().Workflow().GetDataSource();
    // The counts alone could match while a chain of a closed run stands in for a missing one;
    // looking up each open run finds that.
    for (const int32_t run : open) {
        int32_t chainId = -1;
        if (!engine.FindChainOfTestRun(run, chainId) || !tree.GetTestRunNode(chainId))
            return QStringLiteral("tree: open run %1 has no node in the tree").arg(run);
    }
    auto* infoGroup = W().form->TestRunInfoGroup();
    auto* name = W().form->findChild<QLabel*>(QStringLiteral("TestRunName"));
    TProcessChain* chain = Chain();
    // The current chain may be set a moment after the runs open, so a missing one gets 3 seconds
    // and is then read again. With no open run there is nothing to wait for.
    if (!chain && !open.empty())
        (void)QTest::qWaitFor([&] { return Chain() != nullptr; }, 3000);
    chain = Chain();
    if (!chain) {
        if (!open.empty())
            return QStringLiteral("current: runs are open but none is current");
        // isVisibleTo asks whether the panel would show if the form did, so the answer does not
        // depend on the form itself being on screen.
        if (infoGroup->isVisibleTo(W().form.get()))
            return QStringLiteral("info: the test-run information shows with no run open: %1").arg(name->text());
        return {};
    }
    const int32_t run = chain->GetRawDataTestRunID();
    if (std::find(open.begin(), open.end(), run) == open.end())
        return QStringLiteral("current: the current run %1 is not among the open runs").arg(run);
    // The information panel names the current run.
    const QString testName = Dumped(run).TestName;
    // Work queued while a load ran replays once the window is idle: a moment is allowed for it.
    if (!QTest::qWaitFor(
            [&] {
                // Only the beginning is compared, as the panel may carry more text after the name.
                // For a run without a dumped name this comes down to the label.
                return infoGroup->isVisibleTo(W().form.get())
                    && name->text().startsWith(QStringLiteral("Test Name: ") + testName);
            },
            3000))
        return QStringLiteral("info: the panel shows \"%1\" for run %2 (%3)").arg(name->text()).arg(run).arg(testName);
    // The tree's selection is a node of the current run.
    if (TWorkflowNode* selected = W().Workflow().FirstSelected()) {
        // Selections can lie at any depth; the topmost ancestor is the run's node, which tells
        // whose node it is.
        TWorkflowNode* top = selected;
        while (top->ParentNode())
            top = top->ParentNode();
        if (top != tree.GetTestRunNode(chain->GetChainID()))
            return QStringLiteral("tree: the selected node \"%1\" is not of the current run %2")
                .arg(selected->Caption)
                .arg(run);
    }
    // The tree has a current node, of the current run, and a selection: the keys and the node commands start
    // from them.
    if (QString error = CheckTreeCurrent(tree, *chain); !error.isEmpty())
        return error;
    // The tree's check boxes are those of the page shown, its row numbers those the legend shows.
    if (QString error = CheckTreeTicks(tree, *chain); !error.isEmpty())
        return error;
    if (QString error = CheckTreeNumbers(tree, *chain); !error.isEmpty())
        return error;
    // The plate page shows the current run's plate; a hidden one is prepared once shown.
    const TPlate* plate = chain->PlateManager() ? chain->PlateManager()->GetPlate(0) : nullptr;
    // The page is tested first, so the wait of up to 5 seconds is spent only while the plate page
    // is in front.
    if (plate && TPageIndex(W().form->WorkingPages()->currentIndex()) == TPageIndex::Plate
        && !QTest::qWaitFor([&] { return W().form->PlatePage()->ShownPlate() == plate; }, 5000))
        return QStringLiteral("plate: the plate page does not show the plate of run %1").arg(run);
    // The table page's list is the current run's.
    if (const auto* table = Table();
        table && table->List() && TPageIndex(W().form->WorkingPages()->currentIndex()) == TPageIndex::Table) {
        if (table->GetDataRows().empty())
            return QStringLiteral("table: the table of run %1 shows no rows").arg(run);
    }
    return {};
}

// Waits until the current node lies under the run's node and something is selected. After 3
// seconds the conditions are taken one by one to word the message: no current node, a node of
// another run, and what remains is the missing selection.
QString TWalker::CheckTreeCurrent(TWorkflowTreeDataSource& tree, const TProcessChain& chain) const
{
    TWorkflowTreeView* view = W().form->WorkflowTree();
    TFlatTreeModel* model = W().Workflow().Model();
    if (!view || !model)
        return {};
    TWorkflowNode* runNode = tree.GetTestRunNode(chain.GetChainID());
    // Evaluated anew at each poll, because the view's current index can change while events run.
    // Null stands for no current node.
    const auto currentTop = [&]() -> TWorkflowNode* {
        auto* node = static_cast<TWorkflowNode*>(model->NodeOf(view->currentIndex()));
        while (node && node->ParentNode())
            node = node->ParentNode();
        return node;
    };
    if (QTest::qWaitFor([&] { return currentTop() == runNode && !W().Workflow().SelectedNodes().empty(); }, 3000))
        return {};
    const auto* current = static_cast<TWorkflowNode*>(model->NodeOf(view->currentIndex()));
    if (!current)
        return QStringLiteral("tree: the tree has no current node while run %1 is current")
            .arg(chain.GetRawDataTestRunID());
    if (currentTop() != runNode)
        return QStringLiteral("tree: the tree's current node \"%1\" is not of the current run %2")
            .arg(current->Caption)
            .arg(chain.GetRawDataTestRunID());
    return QStringLiteral("tree: the tree selects no node while run %1 is current").arg(chain.GetRawDataTestRunID());
}

// Works one way: a check box on a node the page does not offer is an error, an offered node
// without one is not. Pages outside the table, and a tree not in the page's display mode, are
// passed over.
QString TWalker::CheckTreeTicks(TWorkflowTreeDataSource& tree, const TProcessChain& chain)
{
    // The nodes each chart page offers a check box: the standard curves, the raw data's lists but temperature on
    // the spectrum page, the enzyme kinetics.
    const TPageIndex page = TPageIndex(W().form->WorkingPages()->currentIndex());
    // For each page, the display mode the tree must be in and the word for the message.
    static const std::map<TPageIndex, std::pair<uint8_t, const char*>> pages {
        {TPageIndex::Standards, {dmStandardCurves, "standard-curve"}}, {TPageIndex::Spectrum, {dmSpectrum, "spectrum"}},
        {TPageIndex::Enzyme, {dmEnzymeKinetics, "enzyme"}}};
    const auto it = pages.find(page);
    if (it == pages.end() || W().Workflow().DisplayMode() != it->second.first)
        return {};
    // Reads NodeProcess unguarded, so the loop below tests it first. On the spectrum page a
    // raw-data node without a list counts as offered, one with a temperature list does not.
    const auto offered = [&](const TWorkflowNode& node) {
        const TProcessType type = node.NodeProcess->GetProcessType();
        switch (it->second.first) {
        case dmStandardCurves:
            return type == tpStandardsCalculation;
        case dmSpectrum:
            return type == tpRawData && !(node.DataList() && node.DataList()->Temperature);
        default:
            return type == tpEnzymKinetic;
        }
    };
    // Counted after the early returns, once per tree examined and not per node.
    ++Figures.TreeChecks;
    for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(chain.GetChainID()))) {
        const auto* node = static_cast<TWorkflowNode*>(child);
        if (node->Checkable && node->NodeProcess && !offered(*node))
            return QStringLiteral("tree: on the %1 page the tree offers a check box on \"%2\" of run %3")
                .arg(QLatin1String(it->second.second), NodePath(*const_cast<TWorkflowNode*>(node)))
                .arg(chain.GetRawDataTestRunID());
    }
    return {};
}

// Compares by the node's identity, not by its caption, so two nodes of the same name cannot be
// mistaken for each other.
QString TWalker::CheckTreeNumbers(TWorkflowTreeDataSource& tree, const TProcessChain& chain)
{
    const TPageIndex page = TPageIndex(W().form->WorkingPages()->currentIndex());
    TRows* rows = W().Workflow().Rows();
    if ((page != TPageIndex::Plate && page != TPageIndex::Table) || !rows)
        return {};
    // Each node whose row shows: the number the tree's Row column gives it is its place in the page's legend.
    // Work queued while a page refreshes replays once the window is idle: a moment is allowed for it.
    QString wrong;
    // One poll of the comparison. It clears the message first, so that after a timeout wrong holds
    // the last mismatch and not one that has since settled.
    const auto agree = [&] {
        wrong.clear();
        const TLegendEntries& legend = W().form->PagesRefresh().Legend(page);
        // A page showing spectra has one legend entry, of no display row.
        if (legend.Rows.size() != legend.Texts.size())
            return true;
        for (TSelectableTreeNode* child : tree.Descendants(tree.GetTestRunNode(chain.GetChainID()))) {
            const auto* node = static_cast<TWorkflowNode*>(child);
            // Only a node whose row is visible and still holds that node is compared. The range
            // test comes first because it guards the lookups by RowIndex.
            if (node->RowIndex < 0 || node->RowIndex >= rows->Count() || !rows->Visible(node->RowIndex)
                || rows->InfoObject(node->RowIndex) != static_cast<const IInfoObject*>(node))
                continue;
            // A zero-based place in legend.Rows, whose entries are in turn rows of the display
            // list. With legend rows 0, 4, 7 and number 2, row 7 has to hold the node. A negative
            // number is a mismatch, since the row is visible.
            const int32_t number = tree.ShownRowNumber(node);
            if (number < 0 || size_t(number) >= legend.Rows.size()
                || rows->InfoObject(legend.Rows[size_t(number)]) != static_cast<const IInfoObject*>(node)) {
                wrong = QStringLiteral("tree: \"%1\" of run %2 shows row number %3, the %4 legend holds it %5")
                            .arg(node->Caption)
                            .arg(chain.GetRawDataTestRunID())
                            .arg(number)
                            .arg(page == TPageIndex::Plate ? QStringLiteral("plate") : QStringLiteral("table"))
                            .arg([&] {
                                // Looks for the node's actual place in the legend, to tell a
                                // shifted number from a node the legend lacks.
                                for (size_t i = 0; i < legend.Rows.size(); ++i)
                                    if (rows->InfoObject(legend.Rows[i]) == static_cast<const IInfoObject*>(node))
                                        return QStringLiteral("as number %1").arg(i);
                                return QStringLiteral("not at all");
                            }())
                    + DisplayRowsText(*rows) + QStringLiteral("\n  the legend's rows:");
                for (const int32_t row : legend.Rows)
                    wrong += QStringLiteral(" %1").arg(row);
                return false;
            }
        }
        return true;
    };
    ++Figures.TreeChecks;
    if (QTest::qWaitFor(agree, 3000))
        return {};
    return wrong;
}

// Lists the visible rows in display order for a mismatch message, such as 7@2 for row 7 at
// position 2, to be read against the legend's rows that follow it.
QString TWalker::DisplayRowsText(const TRows& rows)
{
    QStringList shown;
    for (const int row : rows.GetDisplayOrder(true)) {
        // The cast is checked, as a row's object need not be a tree node; such rows are listed as
        // having none.
        const auto* node = dynamic_cast<const TWorkflowNode*>(rows.InfoObject(row));
        shown << QStringLiteral("%1@%2 %3")
                     .arg(row)
                     .arg(rows.Position(row))
                     .arg(node ? QStringLiteral("\"%1\" of chain %2").arg(node->Caption).arg(node->ChainID)
                               : QStringLiteral("(no node)"));
    }
    return QStringLiteral("\n  rows shown (row@position): ") + shown.join(QStringLiteral(", "));
}

} // namespace kivo::walk
