#pragma once
// The page "User Defined Formula": the input process, a formula built from buttons through the formula editing
// model, its name, the unit of the result and the contents it is calculated for; formula files exported and
// imported. The controller holds what the page's controls show (read by the view after every Refresh) and takes
// the user's actions; Apply fires the confirm event with a TFormulaObject of its own.

#include "calcdialogs/formula/FormulaDrawing.h"
#include "calcdialogs/pages/PageController.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace kivo {

class TFormulaObject;
class TFormulaPageController;

// The page's controls as the controller drives them.
class IFormulaPageView {
public:
    virtual ~IFormulaPageView() = default;
    // Shows the controller's state again.
    virtual void Refresh(const TFormulaPageController& page) = 0;
    // The owner of the file dialogs and boxes; may be nil.
    virtual QObject* DialogOwner() const { return nullptr; }
    // Brings the calculation form to the front after a file dialog.
    virtual void BringToFront() { }
};

// An entry of CBConcernedContents.
struct TConcernedEntry {
    QString Description;
    QString ShortDescription;
    bool Checked = false;
};

// Texts of the page.
inline constexpr const char* FormulaPrompt = "<please enter the formula using the controls below!>";
inline constexpr const char* DefaultFormulaName = "user defined formula";
inline constexpr const char* FormulaValidText = "Formula valid";

class TFormulaPageController : public TProcessPageController {
public:
    TFormulaPageController(
        ICalculationsView* form, TCalculationController* controller, IFormulaPageView* view = nullptr);
    ~TFormulaPageController() override;

    // ---- TProcessPageController
    // A valid formula and at least one checked entry.
    bool IsValid() override;
    bool Apply() override;
    TProcessType ProcessType() const override { return tpFormula; }
    TEvaluationProcess* InputProcess(int32_t slot) override;
    void ShowPage() override;
    void Reset() override;
    void FillInputList(TProcessCaptionList list) override;
    // Change mode: the object's formula (copied), name, unit and checked contents.
    void LoadFormulaObject(const TFormulaObject* object);

    void SetView(IFormulaPageView* view) { m_view = view; }

    // ---- the user's actions
    void InsertOperator(TOperator op);
    void InsertBrackets();
    void InsertWellValue();
    void InsertDilution();
    // BOKValue and Enter in EFixValue: the field's text as a constant when it is a number, else a beep.
    void SetFixValueText(const QString& text) { m_fixValue = text; }
    void InsertFixValue();
    // CBFormulaContent's change (-1: no selection) and its OK button.
    void SelectContent(int index);
    void InsertSelectedContent();
    void SelectWell(int index);
    void InsertSelectedWell();
    void DeleteToken();
    // The mouse over BDelete: the token before the cursor highlighted while the line shows no selection.
    void DeleteButtonEntered();
    void DeleteButtonLeft();
    void MoveLeft();
    void MoveRight();
    void ResetFormula();
    void UndoFormula();
    void ExportFormula();
    void ImportFormula();
    void SelectInputIndex(int index);
    // A click on an entry's check box.
    void SetConcernedChecked(int index, bool checked);
    void SetName(const QString& name);
    // An item of CBUnit, or typed text (index -1).
    void SelectUnit(int index);
    void SetUnitText(const QString& text);
    // The formula line: a press at the caret position, an edit selection to widen to whole tokens, a double click.
    void LineMouseDown(int caret, bool shiftAlone);
    void LineSelectionMade(int start, int length);
    void LineDoubleClick(int caret);
    void LineCaretMoved(int caret);
    // Delete in the line: unless the cursor is at the end, the token after it goes.
    void LineDeleteKey();

    // ---- what the controls show
    const TFormulaInterpreter& Interpreter() const { return m_interpreter; }
    // EFormula: text, caret, and a selection (length 0: none).
    const QString& LineText() const { return m_lineText; }
    int LineCaret() const { return m_caret; }
    int LineSelectionStart() const { return m_selStart; }
    int LineSelectionLength() const { return m_selLength; }
    const QString& StateText() const { return m_stateText; }
    const QColor& StateColor() const { return m_stateColor; }
    bool UndoEnabled() const { return m_undoEnabled; }
    bool ExportEnabled() const { return m_exportEnabled; }
    QStringList InputTexts() const;
    int InputIndex() const { return m_inputIndex; }
    bool InputEnabled() const { return FEditedProcess == nullptr; }
    const QStringList& ContentTexts() const { return m_contentTexts; }
    int ContentIndex() const { return m_contentIndex; }
    const QStringList& WellTexts() const { return m_wellTexts; }
    int WellIndex() const { return m_wellIndex; }
    const std::vector<TConcernedEntry>& ConcernedEntries() const { return m_entries; }
    const QStringList& ConcernedContents() const { return m_concerned; }
    const QString& Name() const { return m_name; }
    const QString& FixValueText() const { return m_fixValue; }
    // "same as input data", "none", then the unit names.
    static QStringList UnitItems();
    int UnitIndex() const { return m_unitIndex; }
    const QString& UnitText() const { return m_unitText; }
    bool IsNewFormula() const { return m_isNewFormula; }
    bool HighlightShown() const { return m_highlightShown; }
    // The unit string Apply stores: "#parent#", "#none#" or the unit.
    QString UnitString() const;

private:
    void InsertToken(TTokenKind kind, const QString& text);
    // Line, validation, caret to the cursor, data change.
    void AfterEdit();
    void ShowFormulaState();
    void CaretToCursor();
    void FillContentBoxes();
    void CollectConcernedContents();
    void TakeInput(TEvaluationProcess* input);
    void Refresh();
    void DataChanged();

    IFormulaPageView* m_view;
    TFormulaInterpreter m_interpreter;
    QStringList m_concerned;
    bool m_isNewFormula = true;
    bool m_highlightShown = false;
    bool m_shiftClick = false;

    QString m_lineText;
    int m_caret = 0;
    int m_selStart = 0;
    int m_selLength = 0;
    QString m_stateText;
    QColor m_stateColor;
    bool m_undoEnabled = false;
    bool m_exportEnabled = false;
    int m_inputIndex = -1;
    QStringList m_contentTexts;
    QStringList m_contentNames;
    int m_contentIndex = -1;
    QStringList m_wellTexts;
    int m_wellIndex = -1;
    std::vector<TConcernedEntry> m_entries;
    QString m_name;
    QString m_fixValue;
    int m_unitIndex = -1;
    QString m_unitText;
};

} // namespace kivo
