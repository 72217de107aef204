/*
 * Offers a calculation between two cycles of the raw data's spectra and keeps one settings object
 * per kind. FillInputList has to supply the raw data first, since ShowPage reads the cycle count
 * from it and fills the boxes. User changes are copied from the boxes into the selected object,
 * while EditSpecCalc copies given settings into both. Apply reads the boxes once more before it
 * passes the object on.
 */
#include "calcdialogs/pages/SpecCalcPage.h"

#include "calcdialogs/CalculationController.h"
#include "data/testruns/ViewNames.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"

namespace kivo {

TSpecCalcPageController::TSpecCalcPageController(ICalculationsView* form, TCalculationController* controller)
    : TBuiltPageController(form, controller)
{ }

void TSpecCalcPageController::FillInputList(TProcessCaptionList list)
{
    m_inputBox.Items.clear();
    m_inputBox.Index = -1;
    TProcessChain* chain = FController ? FController->Chain() : nullptr;
    TEvaluationProcess* raw = chain ? chain->GetRawDataProcess() : nullptr;
    // Any other list leaves the box empty and without a selection, and FInput1 as it was.
    if (list.size() == 1 && raw && list.front().second == raw) {
        // Both entries stand for the raw data; the entry chooses the spectra.
        FInputList = TProcessCaptionList {{QStringLiteral("Spectrum"), raw}};
        if (raw->BlankCorrectedSpectra())
            FInputList->push_back({QStringLiteral("Spectrum blank corrected"), raw});
        for (const auto& entry : *FInputList)
            m_inputBox.Items << entry.first;
        m_inputBox.Index = 0;
        FInput1 = raw;
    }
    Changed();
}

void TSpecCalcPageController::FillCycles(int count)
{
    for (TComboState* box : {&m_cycle1, &m_cycle2}) {
        box->Items.clear();
        for (int i = 1; i <= count; ++i)
            box->Items << QString::number(i);
    }
    // Starts with the first and last cycle: 10 cycles select indexes 0 and 9, no cycles give -1 in
    // both boxes.
    m_cycle1.Index = count > 0 ? 0 : -1;
    m_cycle2.Index = count - 1;
}

void TSpecCalcPageController::ShowPage()
{
    const TSpectraDataGroup* spectra = FInput1 ? FInput1->Spectra() : nullptr;
    if (!spectra)
        return;
    const int count = spectra->CycleCount();
    // Settings and method entries are set up at the first showing with spectra. Later showings
    // keep the objects and refill only the cycle boxes, so method entries are not added twice.
    if (!m_created) {
        m_created = true;
        for (size_t i = 0; i < m_calculations.size(); ++i) {
            m_calculations[i].Method = TSpectrumDataCalcType(i);
            m_calculations[i].Cycle1 = 0;
            m_calculations[i].Cycle2 = count > 0 ? count - 1 : 0;
            m_methodBox.Items << QString::fromUtf8(SpectrumCalcNames[i]);
        }
    }
    m_percentageChecked = false;
    m_methodBox.Index = 0;
    m_selected = &m_calculations[0];
    FillCycles(count);
    // The boxes have just been reset, so false keeps their defaults from overwriting the cycles
    // stored in the settings.
    MethodChange(false);
    m_inputBox.Enabled = !(FController && FController->IsChangeMode());
    Changed();
}

void TSpecCalcPageController::MethodChange(bool byUser)
{
    if (m_methodBox.HasSelection())
        m_selected = &m_calculations[size_t(m_methodBox.Index)];
    if (m_selected) {
        m_operatorText = QString::fromUtf8(SpectrumCalcWords[size_t(m_selected->Method)]);
        m_percentageVisible = m_selected->Method == scRatio;
        // When the user switches the kind, the cycles and the blank choice on screen carry over to
        // the newly selected object.
        if (byUser) {
            ReadCycles();
            m_selected->BlankCorrected = m_inputBox.Index > 0;
        }
    }
    Changed();
    FormDataChanged();
}

void TSpecCalcPageController::MethodSelected(int index)
{
    if (index < 0 || index >= m_methodBox.Items.size())
        return;
    m_methodBox.Index = index;
    MethodChange(true);
}

void TSpecCalcPageController::ReadCycles()
{
    if (!m_selected)
        return;
    // A box without a selection leaves the stored cycle alone, so -1 never gets into the settings
    // from here.
    if (m_cycle1.HasSelection())
        m_selected->Cycle1 = m_cycle1.Index;
    if (m_cycle2.HasSelection())
        m_selected->Cycle2 = m_cycle2.Index;
}

void TSpecCalcPageController::CycleSelected(int box, int index)
{
    TComboState& changed = box == 1 ? m_cycle1 : m_cycle2;
    TComboState& other = box == 1 ? m_cycle2 : m_cycle1;
    if (index < 0 || index >= changed.Items.size())
        return;
    // With 10 cycles and both boxes ending up at index 9, the other one moves to (9 + 1) % 10 = 0.
    // A single cycle has nowhere to move, so both boxes stay equal. ReadCycles follows the move in
    // order to store both final positions.
    changed.Index = index;
    // The two cycles always differ: the other box moves on, after the last to the first.
    if (other.Index == changed.Index && other.Items.size() > 1)
        other.Index = (other.Index + 1) % int(other.Items.size());
    ReadCycles();
    Changed();
    FormDataChanged();
}

void TSpecCalcPageController::PercentageChange(bool checked)
{
    m_percentageChecked = checked;
    if (m_selected)
        m_selected->AsPercentage = checked;
    Changed();
    FormDataChanged();
}

void TSpecCalcPageController::EditSpecCalc(const TSpecCalcObj& settings)
{
    for (int i = 0; i < m_methodBox.Items.size(); ++i)
        if (m_calculations[size_t(i)].Method == settings.Method)
            m_methodBox.Index = i;
    // Selects the settings object without reading the boxes, which still show the earlier cycles.
    MethodChange(false);
    if (m_selected) {
        m_selected->Cycle1 = settings.Cycle1;
        m_selected->Cycle2 = settings.Cycle2;
    }
    // A cycle outside the current list stays in the settings while the box keeps its position; the
    // next ReadCycles then stores the box's cycle instead.
    if (settings.Cycle1 >= 0 && settings.Cycle1 < m_cycle1.Items.size())
        m_cycle1.Index = settings.Cycle1;
    if (settings.Cycle2 >= 0 && settings.Cycle2 < m_cycle2.Items.size())
        m_cycle2.Index = settings.Cycle2;
    // Index 1 is the blank-corrected entry and exists only when the raw data has such spectra.
    // Otherwise the first entry is taken, or -1 in an empty box.
    m_inputBox.Index
        = settings.BlankCorrected && m_inputBox.Items.size() > 1 ? 1 : (m_inputBox.Items.isEmpty() ? -1 : 0);
    PercentageChange(settings.AsPercentage);
}

bool TSpecCalcPageController::Apply()
{
    if (!m_selected || !SelectedInput())
        return true;
    FInput1 = SelectedInput();
    ReadCycles();
    // Read again here because both input entries stand for the same process, and only the index
    // tells which spectra are meant.
    m_selected->BlankCorrected = m_inputBox.Index > 0;
    if (Requests())
        Requests()->DlgConfirmedSpectrumCalc(Target(), *m_selected);
    return true;
}

} // namespace kivo
