/*
 * Keeps a table of one chain's kinetic ranges in step with the chain. ShowForChain registers the
 * controller as an observer and fills the table; edits then go to the chain's range list, and the
 * range notifications bring changes back into the rows. m_rows and the form's rows run in
 * parallel, so row i of the table belongs to m_rows[i]. Since a chain can be freed without notice,
 * later calls reach it through Chain or Followed rather than through m_chain.
 */
#include "calcdialogs/ranges/RangeDialogController.h"

#include "calcdialogs/pages/SharedEntries.h"
#include "core/GlobalGui.h"
#include "core/ProgramServices.h"
#include "core/boxes/UserMessages.h"
#include "data/testruns/TestRun.h"
#include "engine/ProcessChain.h"
#include "engine/RangeChainFollower.h"
#include "model/EvaluationData.h"

#include <algorithm>

namespace kivo {

namespace {

const QString DialogCaption = QStringLiteral("Define kinetic ranges");

void TellBaseline()
{
    Inform(QStringLiteral("Baselines can not be deleted! Please close the baseline correction process instead!"),
        QStringLiteral("Deleting Baselines..."));
}

} // namespace

void THeadlessRangeDialogView::SetCycleColumnCaptions(const QString& start, const QString& stop)
{
    StartCaption = start;
    StopCaption = stop;
}

void THeadlessRangeDialogView::SetRow(int row, const TRangeRowText& text)
{
    if (row >= 0 && row < RowCount())
        Rows[size_t(row)] = text;
}

void THeadlessRangeDialogView::EditStartCycle(int row)
{
    Focused = row;
    Editing = row;
}

// The maker runs while m_form is being initialised, before the private members declared after it.
// It may store the reference but must not call the controller yet. With no maker, or one that
// returns null, the headless view steps in.
TRangeDialogController::TRangeDialogController(const TViewMaker& viewMaker)
    : m_form(viewMaker ? viewMaker(*this) : nullptr)
{
    if (!m_form)
        m_form = std::make_unique<THeadlessRangeDialogView>();
}

TRangeDialogController::~TRangeDialogController()
{
    LetGo();
}

TProcessChain* TRangeDialogController::Chain() const
{
    // A managed chain is only compared by address here, never dereferenced, because it may be
    // freed already. An unmanaged one cannot be checked, so it must stay alive until Close or
    // another ShowForChain lets go of it.
    if (!m_chain || (m_managed && ManagedProcessChain(m_chainID) != m_chain))
        return nullptr;
    return m_chain;
}

TProcessChain* TRangeDialogController::Followed()
{
    // The gone chain is forgotten without removing the observer, since that would touch freed
    // memory. The pointers in m_rows belong to its ranges, so they are dropped with it.
    if (m_chain && !Chain()) {
        m_chain = nullptr;
        m_rows.clear();
        m_form->SetRows({});
    }
    return m_chain;
}

void TRangeDialogController::LetGo()
{
    if (TProcessChain* chain = Chain())
        chain->RemoveRangeCreationObserver(this);
    m_chain = nullptr;
    m_chainID = -1;
    m_managed = false;
    m_rows.clear();
}

void TRangeDialogController::ShowForChain(TProcessChain* chain)
{
    if (!chain)
        return;
    // Registered anew even for the chain followed so far: a new chain may have the address and number of a freed
    // one.
    LetGo();
    m_chain = chain;
    m_chainID = chain->GetChainID();
    m_managed = ManagedProcessChain(m_chainID) == chain;
    m_chain->AddRangeCreationObserver(this);
    const QString term = CycleWord().toLower();
    m_form->SetCycleColumnCaptions(QStringLiteral("Start ") + term, QStringLiteral("Stop ") + term);
    // Checked on every show: the run may have been signed while the dialog was hidden.
    m_form->SetEditable(!TestRunSigned.load());
    ReloadRows();
    m_form->ShowForm();
}

void TRangeDialogController::Close()
{
    m_form->HideForm();
    LetGo();
    m_form->SetRows({});
}

void TRangeDialogController::CloseButtonClick()
{
    Close();
    // Must stay last: the owner may free the controller in this call, so no member may be used
    // after it.
    if (OnCloseButton)
        OnCloseButton();
}

void TRangeDialogController::HelpClick()
{
    ShowHelpTopic(RangeDialogHelpContext);
}

TRangeRowText TRangeDialogController::RowText(const TRange& range) const
{
    const TRangeTimeFormat times;
    // Indexes count from 0 and shown cycles from 1: bounds 0 and 39 appear as 1 and 40.
    return {range.Name(), range.GetStartIndex() + 1, times.Text(range.StartTime()), range.GetStopIndex() + 1,
        times.Text(range.StopTime())};
}

void TRangeDialogController::FillRow(int row, const TRange& range)
{
    m_form->SetRow(row, RowText(range));
}

void TRangeDialogController::ReloadRows()
{
    m_rows.clear();
    TProcessChain* chain = Followed();
    if (!chain)
        return;
    std::vector<TRangeRowText> texts;
    // Without a raw data process, or when its first item is not cycle data, the table ends up
    // empty and m_cycleCount keeps its old value.
    if (TEvaluationProcess* raw = chain->GetRawDataProcess()) {
        const std::unique_ptr<TEvaluationDataList> data = raw->GetDataList({}, {});
        const auto* cycles
            = data && data->Count() > 0 ? dynamic_cast<TEvaluationCycleData*>(data->GetItem(0)) : nullptr;
        if (cycles) {
            m_cycleCount = cycles->CycleCount();
            m_form->SetCycleMaximum(m_cycleCount);
            const TRangeList& ranges = chain->Ranges();
            for (int i = 0; i < ranges.Count(); ++i) {
                m_rows.push_back(ranges.GetItem(i));
                texts.push_back(RowText(*ranges.GetItem(i)));
            }
        }
    }
    m_form->SetRows(texts);
}

bool TRangeDialogController::RefuseSigned()
{
    if (!TestRunSigned.load())
        return false;
    m_form->SetEditable(false);
    return true;
}

void TRangeDialogController::NewRange()
{
    TProcessChain* chain = Followed();
    if (!chain || RefuseSigned())
        return;
    // The creation notification appends the row and its range.
    const int32_t number = chain->AddFullCycleRange();
    // The editor opens only if the range was created and RangeCreated has already put it in
    // m_rows.
    TRange* range = number >= 0 ? chain->Ranges().FindByID(number) : nullptr;
    const auto it = std::find(m_rows.begin(), m_rows.end(), range);
    if (range && it != m_rows.end())
        m_form->EditStartCycle(int(it - m_rows.begin()));
}

TRange* TRangeDialogController::CurrentRange() const
{
    const std::vector<int> selected = m_form->SelectedRows();
    const int row = selected.size() == 1 ? selected.front() : m_form->FocusedRow();
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : nullptr;
}

void TRangeDialogController::DeleteRanges(bool fromTable)
{
    TProcessChain* chain = Followed();
    if (!chain || RefuseSigned())
        return;
    const std::vector<int> selected = m_form->SelectedRows();
    // Ranges are collected as pointers before anything is deleted: RangeDeleted rebuilds m_rows,
    // after which the selected row numbers could point to other ranges.
    std::vector<TRange*> chosen;
    for (int row : selected)
        if (row >= 0 && row < int(m_rows.size()))
            chosen.push_back(m_rows[size_t(row)]);
    if (chosen.empty()) {
        Inform(QStringLiteral("Please select at least one range"), QStringLiteral("Deleting Range..."));
        ReloadRows();
        return;
    }
    if (chosen.size() == 1 && chosen.front()->IsBaseline()) {
        TellBaseline();
        return;
    }
    const QString question = chosen.size() == 1
        ? QStringLiteral("Do you really want to delete ") + chosen.front()->Name() + QLatin1Char('?')
        : QStringLiteral("Do you really want to delete all selected ranges?");
    if (!AskYesNo(question, QStringLiteral("Confirm Delete Range"))) {
        ReloadRows();
        return;
    }
    // Ranges are judged one by one, so with a baseline, a used range and a free one selected, two
    // messages appear and the free one is still deleted.
    std::vector<TRange*> doomed;
    for (TRange* range : chosen) {
        if (range->IsBaseline())
            TellBaseline();
        else if (range->IsUsedByProcess())
            Inform(range->Name()
                    + QStringLiteral(" is used and can not be deleted!\nPlease close the associated "
                                     "process first!"),
                QStringLiteral("Deleting Range Error..."));
        else
            doomed.push_back(range);
    }
    m_form->ClearSelection();
    for (TRange* range : doomed) {
        if (fromTable)
            range->RemoveObserver(this);
        chain->Ranges().DeleteRange(range);
    }
    ReloadRows();
}

void TRangeDialogController::SetStartCycle(int row, int32_t number)
{
    SetCycle(row, number, true);
}

void TRangeDialogController::SetStopCycle(int row, int32_t number)
{
    SetCycle(row, number, false);
}

void TRangeDialogController::SetCycle(int row, int32_t number, bool start)
{
    if (!Followed() || row < 0 || row >= int(m_rows.size()))
        return;
    TRange* range = m_rows[size_t(row)];
    if (!RefuseSigned()) {
        // Typed cycles are held within 1 and the cycle count before becoming an index: with 40
        // cycles, 55 gives index 39 and 0 gives index 0. The inner max keeps the upper limit at 1
        // or more, as std::clamp requires.
        const int32_t index = std::clamp(number, 1, std::max(m_cycleCount, 1)) - 1;
        const int32_t startIndex = start ? index : range->GetStartIndex();
        const int32_t stopIndex = start ? range->GetStopIndex() : index;
        if (startIndex > stopIndex) {
            Inform((start ? QStringLiteral("The stop cycle must be higher or equal the start cycle!")
                          : QStringLiteral("The start cycle must be less or equal the stop cycle!"))
                    + QStringLiteral("\rPlease change the range boundaries!"),
                DialogCaption);
        } else {
            range->SetBounds(startIndex, stopIndex);
        }
    }
    // A refused or clamped edit shows the range's bounds again.
    const auto it = std::find(m_rows.begin(), m_rows.end(), range);
    // The row is searched again because notifications may have rebuilt m_rows meanwhile; a range
    // no longer listed is not dereferenced.
    if (it != m_rows.end())
        FillRow(int(it - m_rows.begin()), *range);
}

void TRangeDialogController::RangeChanged(int32_t rangeNumber)
{
    TProcessChain* chain = Followed();
    if (!chain)
        return;
    TRange* range = chain->Ranges().FindByID(rangeNumber);
    // Rows are matched by pointer, not by number, so the table does not depend on how ranges are
    // numbered.
    const auto it = std::find(m_rows.begin(), m_rows.end(), range);
    if (range && it != m_rows.end())
        FillRow(int(it - m_rows.begin()), *range);
}

void TRangeDialogController::RangeDeleted(int32_t)
{
    ReloadRows();
}

void TRangeDialogController::RangeRenumbered(int32_t, int32_t)
{
    ReloadRows();
}

void TRangeDialogController::RangeCreated(int32_t rangeNumber)
{
    TProcessChain* chain = Followed();
    if (!chain)
        return;
    TRange* range = chain->Ranges().FindByID(rangeNumber);
    // A range already listed, as after a ReloadRows, must not get a second row. Adding to m_rows
    // and the form together keeps their row numbers equal.
    if (!range || std::find(m_rows.begin(), m_rows.end(), range) != m_rows.end())
        return;
    m_rows.push_back(range);
    m_form->AppendRow(RowText(*range));
}

} // namespace kivo
