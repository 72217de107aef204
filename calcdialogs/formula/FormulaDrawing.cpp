/*
 * Keeps a formula as a line of positioned tokens, writes a formula tree as such tokens and parses
 * them back. TokenWriter adds the brackets that TokenParser needs to rebuild the same grouping.
 * TFormulaInterpreter edits the token list: inserting and deleting shift the tokens behind the
 * change, and the text is then composed anew. The list may be out of order until Validate sorts
 * it, drops overlapping tokens and parses the rest. The selection holds indices into the list, so
 * a change to the list must clear or remap it.
 */
#include "calcdialogs/formula/FormulaDrawing.h"

#include "core/FloatText.h"
#include "core/StringUtils.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kivo {

namespace {

// A chain of formulas that share each other without owning would never end; no real tree comes near this.
constexpr int kMaxTokenDepth = kMaxFormulaDepth * 4;
// Recursion of the parser (bracket groups, prefix chains, powers); a formula the reader accepts needs at most three
// levels per formula level, so only bracket nesting far beyond any formula meets it.
constexpr int kMaxParseNesting = kMaxFormulaDepth * 8;

bool isFunctionOperator(TOperator op)
{
    return op == toAbs || op == toLog || op == toLN || op == toRoot;
}

bool isPrefixOperator(TOperator op)
{
    return op == toEx || op == toNeg || op == toNot;
}

// Gives null for a missing operand and for a plain one such as a well or a constant. The caller
// does not own the result.
const TFormula* nestedFormulaOf(const formulas::TParameter* operand)
{
    if (!operand || operand->ParamType() != tParamFormula)
        return nullptr;
    return static_cast<const TFormulaParameter*>(operand)->Formula();
}

// Formulas of two operands need brackets when nested. Null counts as no formula, so plain operands
// stay bare.
bool takesTwoOperands(const TFormula* formula)
{
    return formula && OperatorMinParamCount(formula->Operator()) >= 2;
}

// Builds the operand that a token stands for. Null comes back only for a value text that is no
// finite number; the token can still stay in the line, and FirstFault reports it when the line is
// parsed.
std::unique_ptr<formulas::TParameter> operandOfToken(TTokenKind kind, const QString& text, const TValueGetter& getter)
{
    switch (kind) {
    case tkContent:
        return std::make_unique<TContentParameter>(text, getter);
    case tkValue: {
        double value = 0;
        if (!TryStrToValue(text, value) || !std::isfinite(value))
            return nullptr;
        auto constant = std::make_unique<TValueParameter>(QVariant(value));
        constant->SetValueGetter(getter);
        return constant;
    }
    // tkWell, tkWellValue and tkDilution all end here and become well parameters, told apart by
    // their text alone.
    default:
        return std::make_unique<TWellParameter>(text, getter);
    }
}

// Lays tokens end to end.
class TokenWriter {
public:
    explicit TokenWriter(int position)
        : m_position(position)
    { }

    // Call this last, since it moves the list out of the writer.
    TStringObjects Take() { return std::move(m_tokens); }

    void Add(std::unique_ptr<TStringObject> token)
    {
        // The end is read before the token is moved away. It becomes the start of the next token,
        // which leaves neither gaps nor overlaps.
        m_position = token->End();
        m_tokens.push_back(std::move(token));
    }
    void Bracket(bool open) { Add(std::make_unique<TBracketObject>(m_position, open)); }
    void Operator(TOperator op) { Add(std::make_unique<TOperatorObject>(m_position, op)); }

    // Writes a formula recursively, with depth counting the formula levels from 0. A null or too
    // deeply nested formula writes nothing, so the line just lacks that part.
    void Formula(const TFormula* formula, int depth)
    {
        if (!formula || depth > kMaxTokenDepth)
            return;
        const TOperator op = formula->Operator();
        // The count check makes sure that an infix operator has the second operand read at the end
        // of this method.
        if (op > toNot || formula->GetParamCount() != OperatorMinParamCount(op))
            return;
        const formulas::TParameter* first = formula->GetParam(0);
        if (isFunctionOperator(op)) {
            // A two-operand operand brings its own brackets, so the function shows exactly one pair.
            const bool brackets = !takesTwoOperands(nestedFormulaOf(first));
            Operator(op);
            if (brackets)
                Bracket(true);
            Operand(first, depth);
            if (brackets)
                Bracket(false);
        } else if (isPrefixOperator(op)) {
            // "¬x²" reads as (¬x)², so a square operand keeps its brackets.
            const TFormula* inner = nestedFormulaOf(first);
            const bool brackets = inner && inner->Operator() == toSquare;
            Operator(op);
            if (brackets)
                Bracket(true);
            Operand(first, depth);
            if (brackets)
                Bracket(false);
        } else if (op == toSquare) {
            // Operand brackets a two-operand formula, as in (a+b)². A function under the square
            // needs no further brackets, because the parser squares what the function gives.
            Operand(first, depth);
            Operator(op);
        } else {
            // Operand brackets nested two-operand formulas even where precedence would do without:
            // a*b inside a sum gives (a*b)+c. Reading the tokens back therefore gives the same
            // grouping.
            Operand(first, depth);
            Operator(op);
            Operand(formula->GetParam(1), depth);
        }
    }

    // Writes one operand and hands its value getter to the token, so that a parsed formula can get
    // its values the same way. A null operand writes nothing.
    void Operand(const formulas::TParameter* operand, int depth)
    {
        if (!operand)
            return;
        switch (operand->ParamType()) {
        case tParamFormula: {
            const TFormula* inner = nestedFormulaOf(operand);
            const bool brackets = takesTwoOperands(inner);
            if (brackets)
                Bracket(true);
            // Only this call raises the depth, so every way into a nested formula counts towards
            // the limit tested in Formula.
            Formula(inner, depth + 1);
            if (brackets)
                Bracket(false);
            return;
        }
        case tParamWell: {
            const QString& name = static_cast<const TWellParameter*>(operand)->WellName();
            // The name x has a token kind of its own; other names, dil(x) included, become tkWell.
            // The text stays the same, so the parser builds a well parameter of the same name.
            Add(std::make_unique<TParameterObject>(
                m_position, name == QLatin1String("x") ? tkWellValue : tkWell, name, operand->ValueGetter()));
            return;
        }
        case tParamValue:
            Add(std::make_unique<TParameterObject>(m_position, tkValue,
                ConstantTokenText(*static_cast<const TValueParameter*>(operand)), operand->ValueGetter()));
            return;
        case tParamContent:
            Add(std::make_unique<TParameterObject>(m_position, tkContent,
                static_cast<const TContentParameter*>(operand)->ContentName(), operand->ValueGetter()));
            return;
        case tParamUnknown:
            break;
        }
        // An operand of unknown type still shows its text, as a content token.
        Add(std::make_unique<TParameterObject>(m_position, tkContent, operand->GetText(), operand->ValueGetter()));
    }

private:
    // Where the next token starts.
    int m_position;
    TStringObjects m_tokens;
};

// The indices of the tokens SortTokens keeps, in the order of their positions.
std::vector<int> sortedOrder(const TStringObjects& tokens)
{
    // Sorting indices instead of tokens lets Validate carry the selection over to the new order.
    // The sort is stable, so of two tokens at one position the one earlier in the list comes
    // first.
    std::vector<int> order(tokens.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return tokens[size_t(a)]->Position() < tokens[size_t(b)]->Position(); });
    std::vector<int> kept;
    kept.reserve(order.size());
    int end = INT_MIN;
    for (int i : order) {
        const TStringObject& token = *tokens[size_t(i)];
        // Drops a token that starts before the last kept one ends. With tokens from 0 to 3, 2 to 4
        // and 3 to 5, the second goes and the third stays, since end is still 3.
        if (token.Position() < end)
            continue;
        kept.push_back(i);
        end = token.End();
    }
    return kept;
}

// Precedence climbing over tokens ordered by position. Bracket pairs are matched before, and the faults that
// have a state of their own (a stray closing bracket, an open one, a number token that is no number) are
// reported before the grammar is tried; every other failure leaves the formula incomplete.
class TokenParser {
public:
    // Keeps plain pointers to the tokens, so the list must outlive the parser.
    explicit TokenParser(const TStringObjects& tokens)
    {
        // An empty bracket pair adds nothing; dropping pairs as they close also removes "(())".
        for (const auto& token : tokens) {
            const auto* bracket = dynamic_cast<const TBracketObject*>(token.get());
            if (bracket && !bracket->IsOpen() && !m_tokens.empty()) {
                const auto* last = dynamic_cast<const TBracketObject*>(m_tokens.back());
                if (last && last->IsOpen()) {
                    m_tokens.pop_back();
                    continue;
                }
            }
            m_tokens.push_back(token.get());
        }
    }

    // Gives the state and, if a formula was found, the formula. A line of nothing but empty
    // brackets is valid with a null formula, while an empty line is incomplete, so callers must
    // test the pointer as well as the state.
    uint8_t Run(bool hadTokens, std::unique_ptr<TFormula>& formula)
    {
        formula.reset();
        if (m_tokens.empty())
            return hadTokens ? fsValid : fsIncomplete;
        if (const uint8_t fault = FirstFault(); fault != fsValid)
            return fault;
        Node node;
        // All tokens must be used up: in "x+1 x" the last one is left over. A lone operand is no
        // formula, so x or (x) is incomplete too.
        if (!ParseSum(node) || m_index != m_tokens.size() || !node.formula)
            return fsIncomplete;
        formula = std::move(node.formula);
        return fsValid;
    }

private:
    // A formula, or a single operand.
    struct Node {
        std::unique_ptr<TFormula> formula;
        std::unique_ptr<formulas::TParameter> operand;
        // Formula levels in the node: 0 for an operand, 1 for a+b, 2 for a+b+c.
        int depth = 0;

        // Moves the content out, wrapping a formula as an operand. The node is empty afterwards
        // and must be refilled before it is used again.
        std::unique_ptr<formulas::TParameter> TakeOperand()
        {
            if (formula)
                return std::make_unique<TFormulaParameter>(std::move(formula));
            return std::move(operand);
        }
    };

    // Counts one recursion level while in scope. The destructor lowers the count on each return
    // path, so a failed branch cannot leave it raised.
    class NestingGuard {
    public:
        explicit NestingGuard(int& nesting)
            : m_nesting(++nesting)
        { }
        ~NestingGuard() { --m_nesting; }
        bool Allowed() const { return m_nesting <= kMaxParseNesting; }

    private:
        int& m_nesting;
    };

    // Finds the leftmost fault. A closing bracket takes the latest open one off the stack; those
    // left at the end are unclosed, and the front one is leftmost. In "(1+(2" both stay open and
    // the fault is at index 0, not 3.
    uint8_t FirstFault() const
    {
        std::vector<size_t> open;
        std::vector<size_t> unclosed;
        size_t firstStray = m_tokens.size();
        size_t firstBadNumber = m_tokens.size();
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const TStringObject* token = m_tokens[i];
            if (const auto* bracket = dynamic_cast<const TBracketObject*>(token)) {
                if (bracket->IsOpen())
                    open.push_back(i);
                else if (!open.empty())
                    open.pop_back();
                else
                    firstStray = std::min(firstStray, i);
            } else if (const auto* operand = dynamic_cast<const TParameterObject*>(token)) {
                if (!operand->Operand())
                    firstBadNumber = std::min(firstBadNumber, i);
            }
        }
        const size_t firstOpen = open.empty() ? m_tokens.size() : open.front();
        // The three indices point at different tokens, or equal the token count where there is no
        // such fault. The comparison with firstOpen below can therefore tell which kind came
        // first.
        const size_t first = std::min({firstStray, firstBadNumber, firstOpen});
        if (first == m_tokens.size())
            return fsValid;
        return first == firstOpen ? fsOpenBracket : fsSyntaxError;
    }

    // Null marks the end of the tokens; the casts in the methods below turn it into null again, so
    // they need no check of their own.
    const TStringObject* Peek() const { return m_index < m_tokens.size() ? m_tokens[m_index] : nullptr; }

    // toUndef stands for anything but an operator, the end included. It belongs to no level and so
    // ends the loop in ParseLevel.
    TOperator PeekOperator() const
    {
        const auto* op = dynamic_cast<const TOperatorObject*>(Peek());
        return op ? op->OperatorCode() : toUndef;
    }

    bool PeekBracket(bool open) const
    {
        const auto* bracket = dynamic_cast<const TBracketObject*>(Peek());
        return bracket && bracket->IsOpen() == open;
    }

    // Joins one or two nodes into a formula; second is null for operators with one operand. The
    // result may be the same node as first, because its operand and depth are taken before result
    // is overwritten. After a failure the operands are gone, so the whole parse has to fail.
    bool Combine(TOperator op, Node& first, Node* second, Node& result)
    {
        TParameters operands;
        int depth = first.depth;
        operands.push_back(first.TakeOperand());
        if (second) {
            depth = std::max(depth, second->depth);
            operands.push_back(second->TakeOperand());
        }
        // Deeper formulas could be applied but never read back from a chain or a formula file.
        if (depth + 1 > kMaxFormulaDepth)
            return false;
        uint8_t code = feOK;
        std::unique_ptr<TFloatFormula> formula = CreateFloatFormula(op, std::move(operands), code);
        if (!formula)
            return false;
        result = Node();
        result.formula = std::move(formula);
        result.depth = depth + 1;
        return true;
    }

    // The logical operators share a level with plus and minus, so a line that mixes them is
    // grouped from left to right.
    static bool IsSumOperator(TOperator op)
    {
        return op == toPlus || op == toMinus || op == toAnd || op == toOr || op == toXOr;
    }
    static bool IsProductOperator(TOperator op) { return op == toMult || op == toDiv; }

    // A left-associative level: terms of the next tighter level joined by the level's operators.
    bool ParseLevel(Node& node, bool (TokenParser::*term)(Node&), bool (*atLevel)(TOperator))
    {
        if (!(this->*term)(node))
            return false;
        // Each round turns the formula so far into the left operand of the next one: a-b-c becomes
        // (a-b)-c.
        for (TOperator op = PeekOperator(); atLevel(op); op = PeekOperator()) {
            ++m_index;
            Node right;
            if (!(this->*term)(right) || !Combine(op, node, &right, node))
                return false;
        }
        return true;
    }

    // "+" "-" and the logical operators; the whole line and every bracket group.
    bool ParseSum(Node& node)
    {
        const NestingGuard guard(m_nesting);
        return guard.Allowed() && ParseLevel(node, &TokenParser::ParseProduct, IsSumOperator);
    }

    bool ParseProduct(Node& node) { return ParseLevel(node, &TokenParser::ParsePower, IsProductOperator); }

    // Right-associative: 2^x^3 is 2^(x^3).
    bool ParsePower(Node& node)
    {
        const NestingGuard guard(m_nesting);
        if (!guard.Allowed() || !ParsePostfix(node))
            return false;
        if (PeekOperator() != toPower)
            return true;
        ++m_index;
        Node exponent;
        // The exponent is read by this same method, which groups to the right and lets it have a
        // prefix or a square of its own: 2^x² is 2^(x²).
        return ParsePower(exponent) && Combine(toPower, node, &exponent, node);
    }

    // The square applies to what a prefix operator gives: ¬x² is (¬x)².
    bool ParsePostfix(Node& node)
    {
        if (!ParsePrefix(node))
            return false;
        // A loop, so that squares in a row nest: x²² is (x²)².
        while (PeekOperator() == toSquare) {
            ++m_index;
            if (!Combine(toSquare, node, nullptr, node))
                return false;
        }
        return true;
    }

    // Prefix operators and functions take the operand, bracket group or prefixed term that follows.
    bool ParsePrefix(Node& node)
    {
        const TOperator op = PeekOperator();
        if (!isPrefixOperator(op) && !isFunctionOperator(op))
            return ParsePrimary(node);
        const NestingGuard guard(m_nesting);
        if (!guard.Allowed())
            return false;
        ++m_index;
        Node operand;
        // The recursion lets prefixes stack, with the innermost applied first. The brackets of a
        // function are read as an ordinary group, so a function also accepts a bare operand.
        return ParsePrefix(operand) && Combine(op, operand, nullptr, node);
    }

    bool ParsePrimary(Node& node)
    {
        if (PeekBracket(true)) {
            ++m_index;
            // A group gives the node of its content, so brackets add nothing to the formula depth;
            // only the nesting count grows.
            if (!ParseSum(node) || !PeekBracket(false))
                return false;
            ++m_index;
            return true;
        }
        const auto* token = dynamic_cast<const TParameterObject*>(Peek());
        if (!token || !token->Operand())
            return false;
        ++m_index;
        node = Node();
        // The operand is cloned, so the tokens stay whole and can be parsed again after further
        // edits.
        node.operand = token->Operand()->Clone();
        return node.operand != nullptr;
    }

    // The tokens without empty bracket pairs; m_index counts in this list, not in the caller's.
    std::vector<const TStringObject*> m_tokens;
    size_t m_index = 0;
    int m_nesting = 0;
};

} // namespace

// An operator beyond toUndef gives an empty text instead of reading past the table.
QString OperatorTokenText(TOperator op)
{
    return op <= toUndef ? QString::fromUtf8(OperatorTokenTexts[op]) : QString();
}

TOperator OperatorCodeFromText(const QString& text)
{
    // Compares with each operator before toUndef, which is itself the answer for an unknown text.
    for (int op = toPlus; op < toUndef; ++op)
        if (text == OperatorTokenText(TOperator(op)))
            return TOperator(op);
    return toUndef;
}

// A state beyond the message table gives an empty text.
QString FormulaStateMessage(uint8_t status)
{
    return status < std::size(FormulaStateMessages) ? QString::fromLatin1(FormulaStateMessages[status]) : QString();
}

// Tokens

TStringObject::TStringObject(int position, const QString& text)
    : TStringObject(position, text, tkText)
{ }

TStringObject::TStringObject(int position, const QString& text, TTokenKind kind)
    : m_position(position)
    , m_text(text)
    , m_kind(kind)
{ }

// The copy has the kind tkText. The parameter, operator and bracket tokens override this, so that
// a cloned list keeps their classes and data.
std::unique_ptr<TStringObject> TStringObject::Clone() const
{
    return std::make_unique<TStringObject>(m_position, m_text);
}

namespace {

// Kinds after tkValue in the enumeration are no operands and are treated as tkWellValue.
TTokenKind operandKind(TTokenKind kind)
{
    return kind <= tkValue ? kind : tkWellValue;
}

// Two kinds have a fixed text, whatever the caller passes.
QString operandText(TTokenKind kind, const QString& text)
{
    switch (kind) {
    case tkWellValue:
        return QStringLiteral("x");
    case tkDilution:
        return QStringLiteral("dil(x)");
    default:
        return text;
    }
}

} // namespace

// The base class gets the adjusted kind and text, and the operand is built from these, so that the
// line shows what the formula uses. A tkDilution token, for example, shows dil(x) and makes a well
// parameter of that name.
TParameterObject::TParameterObject(int position, TTokenKind kind, const QString& text, TValueGetter getter)
    : TStringObject(position, operandText(operandKind(kind), text), operandKind(kind))
    , m_getter(std::move(getter))
    , m_operand(operandOfToken(Kind(), Text(), m_getter))
{ }

// Clones the operand, so that a token in an undo list has one of its own. A token without an
// operand stays without.
TParameterObject::TParameterObject(const TParameterObject& other)
    : TStringObject(other.Position(), other.Text(), other.Kind())
    , m_getter(other.m_getter)
    , m_operand(other.m_operand ? other.m_operand->Clone() : nullptr)
{ }

std::unique_ptr<TStringObject> TParameterObject::Clone() const
{
    return std::unique_ptr<TStringObject>(new TParameterObject(*this));
}

TOperatorObject::TOperatorObject(int position, TOperator code)
    : TStringObject(position, OperatorTokenText(code), tkOperator)
    , m_code(code)
{ }

std::unique_ptr<TStringObject> TOperatorObject::Clone() const
{
    return std::make_unique<TOperatorObject>(Position(), m_code);
}

TBracketObject::TBracketObject(int position, bool isOpen)
    : TStringObject(position, isOpen ? QStringLiteral("(") : QStringLiteral(")"), tkBracket)
    , m_open(isOpen)
{ }

std::unique_ptr<TStringObject> TBracketObject::Clone() const
{
    return std::make_unique<TBracketObject>(Position(), m_open);
}

TStringObjects CloneTokens(const TStringObjects& tokens)
{
    TStringObjects copy;
    copy.reserve(tokens.size());
    for (const auto& token : tokens)
        copy.push_back(token->Clone());
    return copy;
}

// Formulas as tokens and back

TStringObjects FormulaToTokens(int position, const TFormula* formula)
{
    TokenWriter writer(position);
    writer.Formula(formula, 0);
    return writer.Take();
}

// Unlike FormulaToTokens, this puts brackets around a formula of two operands, as it would stand
// inside another formula.
TStringObjects OperandToTokens(int position, const formulas::TParameter* operand)
{
    TokenWriter writer(position);
    writer.Operand(operand, 0);
    return writer.Take();
}

QString ConstantTokenText(const TValueParameter& constant)
{
    const QVariant& value = constant.Value();
    // Floating-point values are written with the current decimal separator; other values use their
    // own text.
    if (SameVarTypeClass(VarTypeOf(value), varDouble))
        return GeneralFloatText(value.toDouble(), 0, 15, CurrentDecimalSeparator());
    return constant.GetText();
}

QString ComposeText(const TStringObjects& tokens)
{
    QString line;
    for (const auto& token : tokens) {
        // Tokens may come in any order: the line is padded with blanks up to the end of the token,
        // whose text then overwrites its place. A token x at position 3 of an empty line gives
        // three blanks and x.
        if (line.size() < token->End())
            line.append(QString(token->End() - line.size(), QLatin1Char(' ')));
        line.replace(token->Position(), token->Text().size(), token->Text());
    }
    return line;
}

void SortTokens(TStringObjects& tokens)
{
    TStringObjects sorted;
    // Tokens that overlap a kept one stay behind in the old list and are destroyed by the
    // assignment below.
    for (int i : sortedOrder(tokens))
        sorted.push_back(std::move(tokens[size_t(i)]));
    tokens = std::move(sorted);
}

// Expects the tokens in the order of their positions, so sort them first. The flag tells an empty
// line from one that holds only empty brackets.
uint8_t ParseTokens(const TStringObjects& tokens, std::unique_ptr<TFormula>& formula)
{
    return TokenParser(tokens).Run(!tokens.empty(), formula);
}

// Undo

void TUndoContainer::Push(const TStringObjects& tokens)
{
    // Stores copies, since editing changes the positions of the live tokens in place.
    m_lists.push_back(CloneTokens(tokens));
}

// Takes the newest list off the stack; with none stored the result is an empty list.
TStringObjects TUndoContainer::Pop()
{
    if (m_lists.empty())
        return {};
    TStringObjects tokens = std::move(m_lists.back());
    m_lists.pop_back();
    return tokens;
}

// Interpreter

TFormulaInterpreter::TFormulaInterpreter() = default;

// Takes over the formula and rebuilds the line from position 0. No undo step is stored.
void TFormulaInterpreter::SetFormula(std::unique_ptr<TFormula> formula)
{
    m_formula = std::move(formula);
    m_tokens = FormulaToTokens(0, m_formula.get());
    // The old indices and cursor would point into the old line.
    m_selection.clear();
    ComposeText();
    ClampCursor();
}

void TFormulaInterpreter::GetText(int& cursor, QString& text) const
{
    cursor = m_cursor;
    text = m_text;
}

// Brings the position into the line and drops the selection, as MoveLeft and MoveRight do.
void TFormulaInterpreter::SetCursor(int position)
{
    m_cursor = std::clamp(position, 0, int(m_text.size()));
    m_selection.clear();
}

// Goes to the start of the token before the cursor, or of the one the cursor is in. With tokens
// starting at 0, 3 and 4, the cursor goes from 4 to 3 and from 2 to 0.
int TFormulaInterpreter::MoveLeft()
{
    m_selection.clear();
    if (m_cursor > 0) {
        const TStringObject* token = TokenBefore(m_cursor);
        m_cursor = token ? token->Position() : 0;
    }
    return m_cursor;
}

// Goes to the start of the next token, or from the last token to the end of the line.
int TFormulaInterpreter::MoveRight()
{
    m_selection.clear();
    if (m_cursor < int(m_text.size())) {
        const TStringObject* token = TokenAfter(m_cursor);
        m_cursor = token ? token->Position() : int(m_text.size());
    }
    return m_cursor;
}

// Adds a token at the cursor, or brackets around the selection. New tokens are appended to the
// list wherever they stand in the line; Validate sorts them later.
void TFormulaInterpreter::Insert(TTokenKind kind, const QString& text, QString& newText, const TValueGetter& getter)
{
    newText = m_text;
    const TOperator code = kind == tkOperator ? OperatorCodeFromText(text) : toUndef;
    // Refused before the undo step is stored, so an insert that changes nothing leaves nothing to
    // undo. The caller still gets the current text.
    if (kind >= tkText || (kind == tkOperator && code == toUndef)
        || ((kind == tkWell || kind == tkContent || kind == tkValue) && text.isEmpty()))
        return;
    m_undo.Push(m_tokens);
    // The parsed formula no longer matches the line; Validate has to build a new one.
    m_formula.reset();

    const int length = int(m_text.size());
    const bool enclosing = !m_selection.empty();
    int insertAt = m_cursor;
    bool inside = false;
    if (enclosing) {
        insertAt = SelectionStart();
        inside = true;
    } else if (m_cursor < length) {
        // Never inside a token: in front of the first one that starts at or after the cursor.
        const TStringObject* next = TokenAfter(m_cursor - 1);
        // No such token means that the cursor is inside the last one; the new token then goes to
        // the end and nothing has to shift.
        insertAt = next ? next->Position() : length;
        inside = next != nullptr;
    }

    TStringObjects added;
    int newCursor = insertAt;
    TBracketObject* closing = nullptr;
    // Around a selection the closing bracket first gets the end of the selection as it is now,
    // before any token moves; the shifts below carry it along. Without a selection the pair is
    // empty and the cursor goes between its brackets.
    auto addPair = [&](int openAt) {
        added.push_back(std::make_unique<TBracketObject>(openAt, true));
        auto close = std::make_unique<TBracketObject>(enclosing ? SelectionEnd() : openAt + 1, false);
        closing = close.get();
        added.push_back(std::move(close));
        newCursor = openAt + 1;
    };
    if (kind == tkOperator) {
        added.push_back(std::make_unique<TOperatorObject>(insertAt, code));
        newCursor = added.back()->End();
        if (isFunctionOperator(code))
            addPair(newCursor);
    } else if (kind == tkBracket) {
        addPair(insertAt);
    } else {
        // Tokens that bring no brackets go in front of a selection and do not replace it.
        added.push_back(std::make_unique<TParameterObject>(insertAt, kind, text, getter));
        newCursor = added.back()->End();
    }

    int shift = 0;
    for (const auto& token : added)
        shift += int(token->Text().size());
    // The closing bracket stands behind the selection, so the selected tokens must not make room
    // for it.
    if (enclosing && closing)
        shift -= int(closing->Text().size());
    if (inside)
        for (const auto& token : m_tokens)
            if (token->Position() >= insertAt)
                token->SetPosition(token->Position() + shift);
    // Take a+b*c with a+b selected and a bracket inserted. The shift is 1: a goes to 1, + to 2, b
    // to 3, * to 4, c to 5, and the closing bracket from 3 to 4. The loop below then moves * to 5
    // and c to 6, and the cursor ends at 4, in front of the closing bracket.
    const bool enclosed = enclosing && closing;
    if (enclosed)
        closing->SetPosition(closing->Position() + shift);
    for (auto& token : added)
        m_tokens.push_back(std::move(token));
    if (enclosed) {
        // The selected tokens end up between the brackets, unchanged.
        const int closeLength = int(closing->Text().size());
        for (const auto& token : m_tokens)
            if (token.get() != closing && token->Position() >= closing->Position())
                token->SetPosition(token->Position() + closeLength);
        newCursor = closing->Position();
    }
    m_cursor = newCursor;
    m_selection.clear();
    ComposeText();
    newText = m_text;
}

// Removes the selected tokens, or without a selection the token before the cursor. A cursor inside
// a token removes that token as a whole.
void TFormulaInterpreter::Delete(QString& newText)
{
    m_undo.Push(m_tokens);
    if (!m_selection.empty()) {
        // Pointers are collected first, because each erase changes the indices that m_selection
        // holds.
        std::vector<const TStringObject*> doomed;
        for (int i : m_selection)
            doomed.push_back(m_tokens[size_t(i)].get());
        // From the right, so that the cursor ends where the selection began.
        std::sort(doomed.begin(), doomed.end(),
            [](const TStringObject* a, const TStringObject* b) { return a->Position() > b->Position(); });
        m_selection.clear();
        for (const TStringObject* token : doomed)
            DeleteToken(token);
    } else if (const TStringObject* token = TokenBefore(m_cursor)) {
        DeleteToken(token);
    }
    ComposeText();
    ClampCursor();
    m_formula.reset();
    newText = m_text;
}

// Removes one token and closes the gap: deleting + from a+b moves b from 2 to 1 and puts the
// cursor at 1.
void TFormulaInterpreter::DeleteToken(const TStringObject* token)
{
    const auto it = std::find_if(m_tokens.begin(), m_tokens.end(), [token](const auto& t) { return t.get() == token; });
    if (it == m_tokens.end())
        return;
    // Position and length are read before the erase, which destroys the token.
    const int position = token->Position();
    const int length = int(token->Text().size());
    m_tokens.erase(it);
    for (const auto& t : m_tokens)
        if (t->Position() > position)
            t->SetPosition(t->Position() - length);
    m_cursor = position;
}

// Empties the line but stores it first, so that Undo can bring it back.
void TFormulaInterpreter::Reset()
{
    m_undo.Push(m_tokens);
    m_selection.clear();
    m_tokens.clear();
    m_cursor = 0;
    ComposeText();
    m_formula.reset();
}

void TFormulaInterpreter::Undo()
{
    m_selection.clear();
    m_tokens = m_undo.Pop();
    ComposeText();
    // The page clamps too; a cursor beyond the line must never reach an insert.
    ClampCursor();
}

// Selects whole tokens between two text positions; a token that the end position cuts is included.
// The indices are stored as they are found, not in the order of the line.
void TFormulaInterpreter::Select(int from, int to, bool firstTokenOnly)
{
    m_selection.clear();
    auto indexOf = [this](const TStringObject* token) {
        for (size_t i = 0; i < m_tokens.size(); ++i)
            if (m_tokens[i].get() == token)
                return int(i);
        return -1;
    };
    auto select = [&](const TStringObject* token) {
        const int index = indexOf(token);
        if (index >= 0 && !IsSelected(index))
            m_selection.push_back(index);
    };
    // At position 0 both searches give null, and the loop at the end picks up the leading tokens
    // instead. With firstTokenOnly nothing is selected there.
    const TStringObject* first = TokenStartingAt(from);
    if (!first)
        first = TokenBefore(from);
    if (first)
        select(first);
    if (firstTokenOnly)
        return;
    const TStringObject* last = TokenBefore(to);
    if (last)
        select(last);
    if (first == last)
        return;
    // For a+b selected from 0 to 3, first is null and last is b, so low is 0 and high is 2, and
    // the loop adds a and +.
    const int low = first ? first->End() : 0;
    const int high = last ? last->Position() : int(m_text.size());
    for (const auto& token : m_tokens)
        if (token.get() != first && token.get() != last && token->Position() >= low && token->Position() < high)
            select(token.get());
}

// Without a selection the bounds form no range: start is the text length and end is 0. Callers
// must test the result before they use them.
bool TFormulaInterpreter::GetSelectionBounds(int& start, int& end) const
{
    start = int(m_text.size());
    end = 0;
    for (int i : m_selection) {
        start = std::min(start, m_tokens[size_t(i)]->Position());
        end = std::max(end, m_tokens[size_t(i)]->End());
    }
    return !m_selection.empty();
}

// Without a token before the cursor both bounds are the end of the text and the result is false.
bool TFormulaInterpreter::GetPreviousTokenBounds(int& start, int& end) const
{
    const TStringObject* token = TokenBefore(m_cursor);
    if (!token) {
        start = end = int(m_text.size());
        return false;
    }
    start = token->Position();
    end = token->End();
    return true;
}

// Puts the list in order, parses it and keeps the formula in m_formula. The result can be true
// with a null formula, when the line holds only empty brackets.
bool TFormulaInterpreter::Validate(QString& message)
{
    m_formula.reset();
    // Sorting reorders the list; the selection follows its tokens.
    const std::vector<int> order = sortedOrder(m_tokens);
    TStringObjects sorted;
    std::vector<int> selection;
    for (int i : order) {
        // Tests the old index against the old selection, which stays in place until the loop is
        // done. If the selected token at index 2 sorts to the front, its entry becomes 0; a
        // dropped token leaves the selection.
        if (IsSelected(i))
            selection.push_back(int(sorted.size()));
        sorted.push_back(std::move(m_tokens[size_t(i)]));
    }
    m_tokens = std::move(sorted);
    m_selection = std::move(selection);
    ComposeText();

    m_status = ParseTokens(m_tokens, m_formula);
    message = FormulaStateMessage(m_status);
    return m_status == fsValid;
}

// Gives null for position 0 even if a token starts there; Select allows for that.
TStringObject* TFormulaInterpreter::TokenStartingAt(int position) const
{
    if (position <= 0)
        return nullptr;
    for (const auto& token : m_tokens)
        if (token->Position() == position)
            return token.get();
    return nullptr;
}

// Searches the whole list, as tokens may be out of order, for the last one that starts before the
// position. That token may reach beyond the position.
TStringObject* TFormulaInterpreter::TokenBefore(int position) const
{
    TStringObject* best = nullptr;
    if (position <= 0)
        return best;
    for (const auto& token : m_tokens)
        if (token->Position() < position && (!best || token->Position() > best->Position()))
            best = token.get();
    return best;
}

// Looks strictly behind the position; Insert passes the cursor minus 1 to include a token that
// starts at the cursor.
TStringObject* TFormulaInterpreter::TokenAfter(int position) const
{
    TStringObject* best = nullptr;
    if (position >= int(m_text.size()))
        return best;
    for (const auto& token : m_tokens)
        if (token->Position() > position && (!best || token->Position() < best->Position()))
            best = token.get();
    return best;
}

// Falls back to the cursor when nothing is selected, as SelectionEnd does.
int TFormulaInterpreter::SelectionStart() const
{
    int start = 0;
    int end = 0;
    return GetSelectionBounds(start, end) ? start : m_cursor;
}

int TFormulaInterpreter::SelectionEnd() const
{
    int start = 0;
    int end = 0;
    return GetSelectionBounds(start, end) ? end : m_cursor;
}

void TFormulaInterpreter::ComposeText()
{
    // The qualified name reaches the free function, which the member of the same name hides.
    m_text = kivo::ComposeText(m_tokens);
}

// Call it after ComposeText, since the limit is the length of the new text.
void TFormulaInterpreter::ClampCursor()
{
    m_cursor = std::clamp(m_cursor, 0, int(m_text.size()));
}

bool TFormulaInterpreter::IsSelected(int index) const
{
    return std::find(m_selection.begin(), m_selection.end(), index) != m_selection.end();
}

} // namespace kivo
