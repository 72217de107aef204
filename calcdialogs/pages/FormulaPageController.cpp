/*
 * Drives a page on which the user builds a formula token by token. Edits go to the interpreter,
 * which holds the formula, cursor and undo state; AfterEdit then copies its text, validity and
 * cursor into the fields the view reads, calls Refresh and reports a data change. Choosing an
 * input rebuilds the lists of contents, groups and wells, and carries over earlier choices by name
 * where the new input still has them. Apply packs a copy of the formula with name, unit and
 * checked contents into a settings object and hands it to the request receiver.
 */
#include "calcdialogs/pages/FormulaPageController.h"

#include "calcdialogs/CalculationController.h"
#include "calcdialogs/formula/FormulaFile.h"
#include "calcdialogs/pages/PageLists.h"
#include "core/Enumerations.h"
#include "core/ProgramServices.h"
#include "core/formats/NumberFormats.h"
#include "engine/EvaluationProcess.h"
#include "engine/ProcessChain.h"
#include "engine/SettingsObjects.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The two markers are what the settings hold for the first two unit entries, while kAllShort is
// the key under which the "All Contents" entry is collected. Loaded settings are compared with
// these exact strings, so changing one breaks the match with settings already stored.
const QString kParentUnit = QStringLiteral("#parent#");
const QString kNoUnit = QStringLiteral("#none#");
const QString kAllShort = QStringLiteral("All");

// The first input's well data reach beyond group "A", its chain is ready and the first plate has several groups:
// then the groups are offered.
std::vector<TGroup*> offeredGroups(const TEvaluationProcess* input, bool severalGroups)
{
    std::vector<TGroup*> groups;
    const TProcessChain* chain = input ? input->Chain() : nullptr;
    if (!severalGroups || !chain || !chain->IsReady() || !chain->PlateManager())
        return groups;
    const TPlate* plate = chain->PlateManager()->GetPlate(0);
    if (!plate || plate->GroupCount() < 2)
        return groups;
    for (int i = 0; i < plate->GroupCount(); ++i)
        if (TGroup* group = plate->GetGroup(i))
            groups.push_back(group);
    return groups;
}

} // namespace

TFormulaPageController::TFormulaPageController(
    ICalculationsView* form, TCalculationController* controller, IFormulaPageView* view)
    : TProcessPageController(form, controller)
    , m_view(view)
{
    m_lineText = QString::fromLatin1(FormulaPrompt);
    m_name = QString::fromLatin1(DefaultFormulaName);
    ShowFormulaState();
}

TFormulaPageController::~TFormulaPageController() = default;

bool TFormulaPageController::IsValid()
{
    // An empty list of checked contents fails here, even when the formula itself is valid.
    const TFormula* formula = m_interpreter.GetFormula();
    return !m_concerned.isEmpty() && formula && formula->IsValid();
}

QString TFormulaPageController::UnitString() const
{
    // The index decides first: 0 and 1 give the markers, 2 and up the item's own text. Typed text
    // has index -1 and falls through to the trimmed m_unitText.
    if (m_unitIndex == 0)
        return kParentUnit;
    if (m_unitIndex == 1)
        return kNoUnit;
    const QStringList items = UnitItems();
    if (m_unitIndex > 1 && m_unitIndex < items.size())
        return items.at(m_unitIndex);
    return m_unitText.trimmed();
}

bool TFormulaPageController::Apply()
{
    const TFormula* formula = m_interpreter.GetFormula();
    TEvaluationProcess* input = m_inputIndex >= 0 && FInputList && m_inputIndex < int(FInputList->size())
        ? (*FInputList)[size_t(m_inputIndex)].second
        : nullptr;
    // Without a formula, an input or a receiver nothing is sent, yet the result is still true.
    // Callers can't read it as proof that a calculation was requested.
    if (!formula || !input || !Requests())
        return true;
    TFormulaObject settings;
    // The settings get a clone, so the interpreter keeps its own formula and the user can go on
    // editing after Apply.
    settings.SetFormula(formula->Clone());
    settings.DisplayText = m_name;
    settings.UnitString = UnitString();
    settings.SetConcernedContents(m_concerned);
    FInput1 = input;
    // The receiver copies what it keeps.
    Requests()->DlgConfirmedFormulaCalc(Target(), settings);
    QString message;
    m_interpreter.Validate(message);
    FillContentBoxes();
    Refresh();
    return true;
}

TEvaluationProcess* TFormulaPageController::InputProcess(int32_t)
{
    // Takes the selected list entry as input on first demand. The slot number is ignored because
    // this page has a single input.
    if (!FInput1 && FInputList && m_inputIndex >= 0 && m_inputIndex < int(FInputList->size()))
        FInput1 = (*FInputList)[size_t(m_inputIndex)].second;
    return FInput1;
}

QStringList TFormulaPageController::InputTexts() const
{
    QStringList texts;
    if (FInputList)
        for (const auto& entry : *FInputList)
            texts.append(entry.first);
    return texts;
}

void TFormulaPageController::ShowPage()
{
    // The current input is looked up by pointer. When it isn't in the list, index 0 stays and the
    // first entry becomes the input; an empty or absent list gives -1 and a null input.
    int index = 0;
    if (FInputList && FInput1)
        for (size_t i = 0; i < FInputList->size(); ++i)
            if ((*FInputList)[i].second == FInput1) {
                index = int(i);
                break;
            }
    m_inputIndex = FInputList && !FInputList->empty() ? index : -1;
    TakeInput(m_inputIndex >= 0 ? (*FInputList)[size_t(m_inputIndex)].second : nullptr);
    ShowFormulaState();
    Refresh();
}

void TFormulaPageController::Reset()
{
    TProcessPageController::Reset();
    m_interpreter.SetFormula(nullptr);
    m_interpreter.ClearUndo();
    m_lineText = QString::fromLatin1(FormulaPrompt);
    m_caret = 0;
    m_selLength = 0;
    m_concerned.clear();
    m_name = QString::fromLatin1(DefaultFormulaName);
    m_unitIndex = -1;
    m_unitText.clear();
    m_isNewFormula = true;
    // The entries stay listed but unchecked, so IsValid fails until one is checked. The next
    // FillContentBoxes finds no checked entry and falls back to "All Contents".
    for (TConcernedEntry& entry : m_entries)
        entry.Checked = false;
    ShowFormulaState();
    Refresh();
}

void TFormulaPageController::FillInputList(TProcessCaptionList list)
{
    // An empty list leaves the previous inputs and selection in place.
    if (list.empty())
        return;
    TakeInputList(FInputList, FInput1, std::move(list), true);
    // Only the index is set here; the content and well lists are rebuilt when ShowPage or
    // SelectInputIndex takes the input.
    m_inputIndex = 0;
    Refresh();
}

void TFormulaPageController::LoadFormulaObject(const TFormulaObject* object)
{
    if (!object)
        return;
    // The interpreter gets its own clone, so editing on the page doesn't touch the object passed
    // in.
    m_interpreter.SetFormula(object->Formula() ? object->Formula()->Clone() : nullptr);
    m_lineText = m_interpreter.Text();
    ShowFormulaState();
    CaretToCursor();
    m_concerned = object->ConcernedContents();
    m_isNewFormula = false;
    m_name = object->DisplayText;
    m_unitText.clear();
    m_unitIndex = -1;
    if (object->UnitString == kParentUnit)
        m_unitIndex = 0;
    else if (object->UnitString == kNoUnit)
        m_unitIndex = 1;
    else {
        m_unitText = object->UnitString;
        const QStringList items = UnitItems();
        // The search starts at 2 to pass over the two fixed entries, which stand for markers and
        // not for unit names. A unit that isn't found keeps index -1 and lives on as typed text.
        const int found = int(items.indexOf(object->UnitString, 2));
        if (found >= 2)
            m_unitIndex = found;
    }
    for (TConcernedEntry& entry : m_entries)
        entry.Checked = m_concerned.contains(entry.ShortDescription);
    Refresh();
}

// ---- the user's actions

void TFormulaPageController::InsertToken(TTokenKind kind, const QString& text)
{
    QString newText;
    // The returned text is dropped because AfterEdit reads the line from the interpreter again.
    m_interpreter.Insert(kind, text, newText);
    AfterEdit();
}

void TFormulaPageController::InsertOperator(TOperator op)
{
    InsertToken(tkOperator, OperatorTokenText(op));
}

void TFormulaPageController::InsertBrackets()
{
    InsertToken(tkBracket, QStringLiteral("()"));
}

void TFormulaPageController::InsertWellValue()
{
    InsertToken(tkWellValue, QStringLiteral("x"));
}

void TFormulaPageController::InsertDilution()
{
    InsertToken(tkDilution, QStringLiteral("dil(x)"));
}

void TFormulaPageController::InsertFixValue()
{
    const QString text = m_fixValue.trimmed();
    double value = 0;
    // Empty text, text that doesn't parse and infinite or NaN values are refused. What goes into
    // the formula is the trimmed text as typed, not the parsed number.
    if (text.isEmpty() || !TryStrToValue(text, value) || !std::isfinite(value)) {
        Beep();
        return;
    }
    InsertToken(tkValue, text);
}

void TFormulaPageController::SelectContent(int index)
{
    // Choosing an item inserts it at once; the separate insert method lets the same item be
    // inserted again without a new choice. The token uses the content's plain name, not the text
    // shown in the list.
    m_contentIndex = index >= 0 && index < m_contentNames.size() ? index : -1;
    InsertSelectedContent();
}

void TFormulaPageController::InsertSelectedContent()
{
    if (m_contentIndex >= 0)
        InsertToken(tkContent, m_contentNames.at(m_contentIndex));
}

void TFormulaPageController::SelectWell(int index)
{
    m_wellIndex = index >= 0 && index < m_wellTexts.size() ? index : -1;
    InsertSelectedWell();
}

void TFormulaPageController::InsertSelectedWell()
{
    if (m_wellIndex >= 0)
        InsertToken(tkWell, m_wellTexts.at(m_wellIndex));
}

void TFormulaPageController::DeleteToken()
{
    QString newText;
    m_interpreter.Delete(newText);
    // The highlight flag is cleared before AfterEdit resets the selection, so a later
    // DeleteButtonLeft has nothing left to undo.
    m_highlightShown = false;
    AfterEdit();
}

void TFormulaPageController::DeleteButtonEntered()
{
    int start = 0;
    int end = 0;
    // A selection already shown is what the user expects to see, so it isn't replaced. Otherwise
    // only the displayed selection changes, not the interpreter's: bounds 4 and 7 show start 4,
    // length 3.
    if (m_selLength > 0 || !m_interpreter.GetPreviousTokenBounds(start, end))
        return;
    m_selStart = start;
    m_selLength = end - start;
    m_highlightShown = true;
    Refresh();
}

void TFormulaPageController::DeleteButtonLeft()
{
    if (!m_highlightShown)
        return;
    m_highlightShown = false;
    CaretToCursor();
    Refresh();
}

void TFormulaPageController::MoveLeft()
{
    m_interpreter.MoveLeft();
    CaretToCursor();
    Refresh();
}

void TFormulaPageController::MoveRight()
{
    m_interpreter.MoveRight();
    CaretToCursor();
    Refresh();
}

void TFormulaPageController::ResetFormula()
{
    m_interpreter.Reset();
    AfterEdit();
}

void TFormulaPageController::UndoFormula()
{
    m_interpreter.Undo();
    m_interpreter.SetCursor(m_interpreter.Cursor());
    AfterEdit();
}

void TFormulaPageController::ExportFormula()
{
    if (!m_interpreter.GetFormula())
        return;
    ExportFormulaFile(m_name, m_interpreter.GetFormula(), m_view ? m_view->DialogOwner() : nullptr);
    if (m_view)
        m_view->BringToFront();
}

void TFormulaPageController::ImportFormula()
{
    TFormulaFileContents contents;
    if (ImportFormulaFile(contents, m_view ? m_view->DialogOwner() : nullptr)) {
        // Name and formula are optional and taken independently, so a file without one of them
        // leaves that part of the page as it was.
        if (contents.Name)
            m_name = *contents.Name;
        if (contents.Formula) {
            m_interpreter.SetFormula(std::move(contents.Formula));
            m_lineText = m_interpreter.Text();
            ShowFormulaState();
            CaretToCursor();
        }
        Refresh();
    }
    if (m_view)
        m_view->BringToFront();
}

void TFormulaPageController::SelectInputIndex(int index)
{
    if (!FInputList || index < 0 || index >= int(FInputList->size()))
        return;
    m_inputIndex = index;
    TEvaluationProcess* input = (*FInputList)[size_t(index)].second;
    TakeInput(input);
    Refresh();
    if (FController)
        FController->DataChanged(input);
}

void TFormulaPageController::SetConcernedChecked(int index, bool checked)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    // "All" stands alone.
    if (checked && index == 0)
        for (TConcernedEntry& entry : m_entries)
            entry.Checked = false;
    else if (checked)
        m_entries.front().Checked = false;
    m_entries[size_t(index)].Checked = checked;
    CollectConcernedContents();
    Refresh();
    DataChanged();
}

void TFormulaPageController::SetName(const QString& name)
{
    m_name = name;
    DataChanged();
}

void TFormulaPageController::SelectUnit(int index)
{
    const QStringList items = UnitItems();
    m_unitIndex = index >= 0 && index < items.size() ? index : -1;
    if (m_unitIndex >= 0)
        m_unitText = items.at(m_unitIndex);
    DataChanged();
}

void TFormulaPageController::SetUnitText(const QString& text)
{
    m_unitText = text;
    m_unitIndex = -1;
    DataChanged();
}

void TFormulaPageController::LineMouseDown(int caret, bool shiftAlone)
{
    m_interpreter.SetCursor(caret);
    m_shiftClick = shiftAlone;
    // With shift held, the shown caret and selection stay untouched, though the interpreter's
    // cursor has already moved.
    if (!shiftAlone)
        CaretToCursor();
    Refresh();
}

void TFormulaPageController::LineSelectionMade(int start, int length)
{
    m_shiftClick = false;
    if (length <= 0)
        return;
    // Start 3 and length 4 are passed as the bounds 3 and 7. The line then shows the bounds the
    // interpreter reports, which can be wider than what was dragged, with the caret at their end.
    m_interpreter.Select(start, start + length, false);
    int from = 0;
    int to = 0;
    if (m_interpreter.GetSelectionBounds(from, to)) {
        m_selStart = from;
        m_selLength = to - from;
        m_caret = to;
    } else {
        m_caret = start;
        m_selLength = 0;
    }
    Refresh();
}

void TFormulaPageController::LineDoubleClick(int caret)
{
    m_interpreter.SetCursor(caret);
    m_interpreter.Select(m_interpreter.Cursor(), m_interpreter.Cursor(), true);
    int from = 0;
    int to = 0;
    if (m_interpreter.GetSelectionBounds(from, to)) {
        m_selStart = from;
        m_selLength = to - from;
        m_caret = to;
    }
    Refresh();
}

void TFormulaPageController::LineCaretMoved(int caret)
{
    m_interpreter.SetCursor(caret);
    CaretToCursor();
    Refresh();
}

void TFormulaPageController::LineDeleteKey()
{
    if (m_interpreter.IsCursorAtEnd())
        return;
    // Deleting acts on the token before the cursor, so stepping over the next token first makes
    // this a forward delete. At the end of the line the early return protects the preceding token.
    m_interpreter.MoveRight();
    DeleteToken();
}

// ---- the common steps

void TFormulaPageController::AfterEdit()
{
    // The text is copied first and the caret last, so the caret always refers to the new line.
    m_lineText = m_interpreter.Text();
    ShowFormulaState();
    CaretToCursor();
    Refresh();
    DataChanged();
}

void TFormulaPageController::ShowFormulaState()
{
    QString message;
    // Validate runs before Status is read, since colour and export state depend on its outcome.
    // Syntax errors show red, everything else that isn't valid orange.
    if (m_interpreter.Validate(message) && m_interpreter.GetFormula()) {
        m_stateText = QString::fromLatin1(FormulaValidText);
        m_stateColor = QColor(0, 128, 0);
    } else {
        m_stateText = message;
        m_stateColor = m_interpreter.Status() == fsSyntaxError ? QColor(255, 0, 0) : QColor(255, 128, 0);
    }
    m_undoEnabled = m_interpreter.CanUndo();
    m_exportEnabled = m_interpreter.Status() == fsValid;
}

void TFormulaPageController::CaretToCursor()
{
    m_caret = m_interpreter.Cursor();
    m_selStart = m_caret;
    m_selLength = 0;
}

void TFormulaPageController::TakeInput(TEvaluationProcess* input)
{
    FInput1 = input;
    FillContentBoxes();
}

void TFormulaPageController::CollectConcernedContents()
{
    m_concerned.clear();
    for (const TConcernedEntry& entry : m_entries)
        if (entry.Checked)
            m_concerned.append(entry.ShortDescription);
}

void TFormulaPageController::FillContentBoxes()
{
    // Selections are remembered as names because positions shift when another input has other
    // contents or wells. A name that is gone gives -1, no selection.
    const QString selectedContent = m_contentIndex >= 0 ? m_contentNames.value(m_contentIndex) : QString();
    const QString selectedWell = m_wellIndex >= 0 ? m_wellTexts.value(m_wellIndex) : QString();
    // Before the first fill there are no entries, and collecting would wipe the contents that
    // LoadFormulaObject may have set already.
    if (!m_entries.empty())
        CollectConcernedContents();
    m_entries.clear();
    m_contentTexts.clear();
    m_contentNames.clear();
    m_wellTexts.clear();

    m_entries.push_back({QStringLiteral("All Contents"), kAllShort, false});
    bool severalGroups = false;
    // This call must come before the groups are added, because it sets severalGroups, which
    // offeredGroups tests.
    const std::vector<TContentObj> contents = GetContentList(FInput1, true, severalGroups);
    for (const TGroup* group : offeredGroups(FInput1, severalGroups))
        m_entries.push_back(
            {QStringLiteral("All Wells of Group ") + group->Name(), QStringLiteral("Group ") + group->Name(), false});
    for (const TContentObj& entry : contents) {
        const QString name = entry.Content->Name();
        m_entries.push_back({entry.Name(), name, false});
        m_contentTexts.append(entry.Name());
        m_contentNames.append(name);
    }
    m_contentIndex = selectedContent.isEmpty() ? -1 : int(m_contentNames.indexOf(selectedContent));

    bool any = false;
    for (TConcernedEntry& entry : m_entries) {
        entry.Checked = m_concerned.contains(entry.ShortDescription);
        any = any || entry.Checked;
    }
    if (!any)
        m_entries.front().Checked = true;
    // Collecting again drops names the new input doesn't have. If "Group B" was the only one and
    // is gone, "All" was checked above and is now the whole list.
    CollectConcernedContents();

    for (const TWell* well : GetWellList(FInput1))
        m_wellTexts.append(well->Name());
    m_wellIndex = selectedWell.isEmpty() ? -1 : int(m_wellTexts.indexOf(selectedWell));
}

QStringList TFormulaPageController::UnitItems()
{
    QStringList items {QStringLiteral("same as input data"), QStringLiteral("none")};
    // Empty unit texts are skipped, so a position in this list can't be used as an index into
    // UnitTexts.
    for (const char* unit : UnitTexts) {
        const QString text = QString::fromUtf8(unit);
        if (!text.isEmpty())
            items.append(text);
    }
    return items;
}

void TFormulaPageController::Refresh()
{
    if (m_view)
        m_view->Refresh(*this);
}

void TFormulaPageController::DataChanged()
{
    if (FController)
        FController->DataChanged();
}

} // namespace kivo
