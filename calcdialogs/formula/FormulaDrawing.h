#pragma once
// The model behind the formula editor. The user builds a formula from buttons, never by typing: the line is a list
// of tokens (operands, operators, brackets), each at its character position in the displayed line. The
// interpreter inserts and deletes whole tokens at a cursor or around a selection, keeps an undo stack of token
// lists, and parses the tokens back into a float formula tree with operator precedence. FormulaToText (the one
// line of captions and descriptions) lives with the formula tree in model/FormulaText.h.

#include "model/FormulaText.h"
#include "model/Formulas.h"

#include <QString>

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace kivo {

// By TOperator: the text of an operator token and of the buttons' requests; UTF-8. The model's OperatorSymbols
// differ for the power and the square.
inline constexpr const char* const OperatorTokenTexts[] = {
    "+", "*", "/", "-", "abs", "log10", "ln", "e^", "^", "\xC2\xB2", "sqrt", "\xC2\xAC", "AND", "OR", "XOR", "NOT", ""};
static_assert(std::size(OperatorTokenTexts) == toUndef + 1);

QString OperatorTokenText(TOperator op);
// Exact and case-sensitive; toUndef for any other text.
TOperator OperatorCodeFromText(const QString& text);

enum TTokenKind : uint8_t { tkWell, tkContent, tkWellValue, tkDilution, tkValue, tkOperator, tkBracket, tkText };

// The states of a parse and their messages.
enum : uint8_t { fsValid = 0, fsIncomplete = 1, fsOpenBracket = 2, fsSyntaxError = 3 };
inline constexpr const char* const FormulaStateMessages[] = {"", "Formula incomplete", "Open bracket", "Syntax error"};
QString FormulaStateMessage(uint8_t status);

// A token: its text at a 0-based position of the line. The base class is plain text, never part of a formula.
class TStringObject {
public:
    TStringObject(int position, const QString& text);
    virtual ~TStringObject() = default;
    TStringObject(const TStringObject&) = delete;
    TStringObject& operator=(const TStringObject&) = delete;

    // A token of the same class with the same fields.
    virtual std::unique_ptr<TStringObject> Clone() const;

    const QString& Text() const { return m_text; }
    int Position() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    int End() const { return m_position + int(m_text.size()); }
    TTokenKind Kind() const { return m_kind; }

protected:
    TStringObject(int position, const QString& text, TTokenKind kind);

private:
    int m_position;
    QString m_text;
    TTokenKind m_kind;
};

// An operand token. It holds the model operand it stands for, built from its kind and text: a well operand for
// "x", "dil(x)" and well names, a content operand, or a constant of the number the text gives.
class TParameterObject final : public TStringObject {
public:
    // A kind outside tkWell .. tkValue is taken as tkWellValue; tkWellValue and tkDilution ignore the text.
    TParameterObject(int position, TTokenKind kind, const QString& text, TValueGetter getter = {});
    std::unique_ptr<TStringObject> Clone() const override;

    // Nil for a constant whose text is no finite number.
    const formulas::TParameter* Operand() const { return m_operand.get(); }
    const TValueGetter& ValueGetter() const { return m_getter; }

private:
    // A copy: the operand is cloned, not read again from the text.
    TParameterObject(const TParameterObject& other);

    TValueGetter m_getter;
    std::unique_ptr<formulas::TParameter> m_operand;
};

class TOperatorObject final : public TStringObject {
public:
    TOperatorObject(int position, TOperator code);
    std::unique_ptr<TStringObject> Clone() const override;
    TOperator OperatorCode() const { return m_code; }

private:
    TOperator m_code;
};

class TBracketObject final : public TStringObject {
public:
    TBracketObject(int position, bool isOpen);
    std::unique_ptr<TStringObject> Clone() const override;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

using TStringObjects = std::vector<std::unique_ptr<TStringObject>>;

TStringObjects CloneTokens(const TStringObjects& tokens);

// The tokens of a formula laid end to end from the position on; empty without a formula, for an operator beyond
// toNot or an operand count that differs from the operator's. Two-operand sub-formulas are bracketed, and so is a
// square under a prefix operator ("¬(x²)"), because "¬x²" reads as (¬x)².
TStringObjects FormulaToTokens(int position, const TFormula* formula);
TStringObjects OperandToTokens(int position, const formulas::TParameter* operand);
// The text of a constant token: the shortest text that reads back to the same double; other constants as the
// model writes them.
QString ConstantTokenText(const TValueParameter& constant);

// The display line: each token's characters at its position, blanks where no token stands.
QString ComposeText(const TStringObjects& tokens);
// Orders the tokens by position and frees every token that starts inside an earlier one.
void SortTokens(TStringObjects& tokens);

// Parses tokens ordered by position (SortTokens). Precedence from loose to tight: "+" "-" "AND" "OR" "XOR";
// "*" "/"; "^" (from the right); the postfix square; the prefix operators and functions; operands and bracket
// groups. An empty bracket pair adds nothing. Gives the state; the formula only with state 0, and none for a list
// of empty bracket pairs alone. Only float formulas are built, so a logical operator leaves the parse incomplete.
uint8_t ParseTokens(const TStringObjects& tokens, std::unique_ptr<TFormula>& formula);

// A stack of token lists; every list is a deep copy.
class TUndoContainer {
public:
    void Push(const TStringObjects& tokens);
    // The most recent list, or an empty one when the stack is empty.
    TStringObjects Pop();
    int Count() const { return int(m_lists.size()); }
    void Clear() { m_lists.clear(); }

private:
    std::vector<TStringObjects> m_lists;
};

// One per formula page: the token list of the line, its cursor, selection and undo stack, and the formula the
// tokens stand for after a successful Validate or SetFormula. Every change drops the formula.
class TFormulaInterpreter {
public:
    TFormulaInterpreter();

    // Shows the formula's tokens; the cursor is kept inside the new line and the selection cleared.
    void SetFormula(std::unique_ptr<TFormula> formula);
    const TFormula* GetFormula() const { return m_formula.get(); }
    // The interpreter always owns its formula: the page hands over and takes copies.
    bool OwnsFormula() const { return true; }

    const QString& Text() const { return m_text; }
    int Cursor() const { return m_cursor; }
    void GetText(int& cursor, QString& text) const;
    const TStringObjects& Tokens() const { return m_tokens; }
    // Indices into Tokens, each at most once.
    const std::vector<int>& Selection() const { return m_selection; }
    const TUndoContainer& UndoContainer() const { return m_undo; }
    uint8_t Status() const { return m_status; }

    void SetCursor(int position);
    // Token by token; they give the new cursor.
    int MoveLeft();
    int MoveRight();
    bool IsCursorAtEnd() const { return m_cursor >= int(m_text.size()); }

    // Inserts an operand, an operator (a function with its bracket pair) or a bracket pair at the cursor, or
    // encloses the selected tokens. Plain text, an unknown operator text and an operand without text change nothing.
    void Insert(TTokenKind kind, const QString& text, QString& newText, const TValueGetter& getter = {});
    // Removes the selected tokens, or the token before the cursor.
    void Delete(QString& newText);
    // Empties the line; can be undone.
    void Reset();
    // Takes back the token list before the last Insert, Delete or Reset (an empty list when there is none).
    void Undo();
    bool CanUndo() const { return m_undo.Count() > 0; }
    void ClearUndo() { m_undo.Clear(); }

    // Selects the whole tokens that the characters from .. to touch (only the first one when asked).
    void Select(int from, int to, bool firstTokenOnly);
    void ClearSelection() { m_selection.clear(); }
    // From the first selected character to the end of the last; true when tokens are selected.
    bool GetSelectionBounds(int& start, int& end) const;
    // The token before the cursor; both bounds are the line length and the result false when there is none.
    bool GetPreviousTokenBounds(int& start, int& end) const;

    // Sorts the tokens, parses them and gives the state's message; true for state 0 (which without a formula is an
    // empty bracket pair alone, still no formula to apply).
    bool Validate(QString& message);

    // Position queries; nil for none.
    // The first token at the position; none at 0 or below.
    TStringObject* TokenStartingAt(int position) const;
    // The token with the greatest position below the given one.
    TStringObject* TokenBefore(int position) const;
    // The token with the smallest position above the given one; none from the end of the line on.
    TStringObject* TokenAfter(int position) const;
    // Where the selected tokens begin and end; the cursor when nothing is selected.
    int SelectionStart() const;
    int SelectionEnd() const;

private:
    void ComposeText();
    void DeleteToken(const TStringObject* token);
    void ClampCursor();
    bool IsSelected(int index) const;

    TUndoContainer m_undo;
    TStringObjects m_tokens;
    QString m_text;
    uint8_t m_status = fsIncomplete;
    int m_cursor = 0;
    std::vector<int> m_selection;
    std::unique_ptr<TFormula> m_formula;
};

} // namespace kivo
