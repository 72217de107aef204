#pragma once
// A small script of formula editor actions, shared by the tests and the formula_editor fuzz target (whose corpus
// files are such scripts). Words are separated by blanks:
//   x  dil(x)  ()                 the well value, the dilution, a bracket pair
//   + * / - abs log10 ln e^ ^ ² sqrt ¬ AND OR XOR NOT   an operator by its token text
//   op:T  w:T  c:T  v:T  t:T       an operator, well, content, constant or plain text T (any text)
//   1  -0.5  1.2.3                 a word that starts with a digit, or "-" and a digit, is a constant
//   < >  @N                        move left, move right, cursor to N
//   [A,B]  [A]                     select from A to B; the first token at A only
//   DEL UNDO RESET CLEARUNDO CLEARSEL   the interpreter's operations
//   RELOAD                         validate and show the formula again from a copy of its tree
//   any other word                 a well name
// And the trees as compact text: an operator's token text with its operands in brackets, "+(x,*(1,2))"; wells by
// name, contents as "c:" and the name, constants in the shortest text with a dot.

#include "calcdialogs/formula/FormulaDrawing.h"
#include "core/FloatText.h"

#include <QStringList>

#include <bit>
#include <cstdint>

namespace kivo::test {

inline bool ScriptNumberWord(const QString& word)
{
    const qsizetype digit = word.startsWith(QLatin1Char('-')) ? 1 : 0;
    return word.size() > digit && word.at(digit).isDigit();
}

// Runs one word; false for an empty word.
inline bool RunScriptWord(TFormulaInterpreter& editor, const QString& word)
{
    QString line;
    auto prefixed = [&word](const char* prefix, QString& rest) {
        if (!word.startsWith(QLatin1String(prefix)))
            return false;
        rest = word.mid(qsizetype(std::char_traits<char>::length(prefix)));
        return true;
    };
    QString rest;
    if (word.isEmpty())
        return false;
    if (word == QLatin1String("x"))
        editor.Insert(tkWellValue, {}, line);
    else if (word == QLatin1String("dil(x)"))
        editor.Insert(tkDilution, {}, line);
    else if (word == QLatin1String("()"))
        editor.Insert(tkBracket, {}, line);
    else if (OperatorCodeFromText(word) != toUndef)
        editor.Insert(tkOperator, word, line);
    else if (prefixed("op:", rest))
        editor.Insert(tkOperator, rest, line);
    else if (prefixed("w:", rest))
        editor.Insert(tkWell, rest, line);
    else if (prefixed("c:", rest))
        editor.Insert(tkContent, rest, line);
    else if (prefixed("v:", rest))
        editor.Insert(tkValue, rest, line);
    else if (prefixed("t:", rest))
        editor.Insert(tkText, rest, line);
    else if (ScriptNumberWord(word))
        editor.Insert(tkValue, word, line);
    else if (word == QLatin1String("<"))
        editor.MoveLeft();
    else if (word == QLatin1String(">"))
        editor.MoveRight();
    else if (word == QLatin1String("DEL"))
        editor.Delete(line);
    else if (word == QLatin1String("UNDO"))
        editor.Undo();
    else if (word == QLatin1String("RESET"))
        editor.Reset();
    else if (word == QLatin1String("CLEARUNDO"))
        editor.ClearUndo();
    else if (word == QLatin1String("CLEARSEL"))
        editor.ClearSelection();
    else if (word == QLatin1String("RELOAD")) {
        QString message;
        editor.Validate(message);
        const TFormula* formula = editor.GetFormula();
        editor.SetFormula(formula ? formula->Clone() : nullptr);
    } else if (prefixed("@", rest))
        editor.SetCursor(rest.toInt());
    else if (word.startsWith(QLatin1Char('[')) && word.endsWith(QLatin1Char(']'))) {
        const QStringList bounds = word.mid(1, word.size() - 2).split(QLatin1Char(','));
        if (bounds.size() == 1)
            editor.Select(bounds[0].toInt(), bounds[0].toInt(), true);
        else
            editor.Select(bounds[0].toInt(), bounds[1].toInt(), false);
    } else
        editor.Insert(tkWell, word, line);
    return true;
}

inline void RunScript(TFormulaInterpreter& editor, const QString& script)
{
    for (const QString& word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        RunScriptWord(editor, word);
}

inline QString DescribeOperand(const formulas::TParameter* operand);

inline QString DescribeFormula(const TFormula* formula)
{
    if (!formula)
        return QStringLiteral("none");
    QStringList operands;
    for (const auto& operand : formula->Params())
        operands << DescribeOperand(operand.get());
    return OperatorTokenText(formula->Operator()) + QLatin1Char('(') + operands.join(QLatin1Char(','))
        + QLatin1Char(')');
}

inline QString DescribeOperand(const formulas::TParameter* operand)
{
    switch (operand->ParamType()) {
    case tParamWell:
        return static_cast<const TWellParameter*>(operand)->WellName();
    case tParamContent:
        return QStringLiteral("c:") + static_cast<const TContentParameter*>(operand)->ContentName();
    case tParamValue:
        return GeneralFloatText(
            static_cast<const TValueParameter*>(operand)->Value().toDouble(), 0, 15, QLatin1Char('.'));
    case tParamFormula:
        return DescribeFormula(static_cast<const TFormulaParameter*>(operand)->Formula());
    case tParamUnknown:
        break;
    }
    return QStringLiteral("?");
}

// Equal trees: operators, classes, operand kinds, names, and constants of the same type bit for bit.
inline bool SameFormula(const TFormula* a, const TFormula* b);

inline bool SameOperand(const formulas::TParameter* a, const formulas::TParameter* b)
{
    if (a->ParamType() != b->ParamType())
        return false;
    switch (a->ParamType()) {
    case tParamWell:
        return static_cast<const TWellParameter*>(a)->WellName() == static_cast<const TWellParameter*>(b)->WellName();
    case tParamContent:
        return static_cast<const TContentParameter*>(a)->ContentName()
            == static_cast<const TContentParameter*>(b)->ContentName();
    case tParamValue: {
        const QVariant& va = static_cast<const TValueParameter*>(a)->Value();
        const QVariant& vb = static_cast<const TValueParameter*>(b)->Value();
        if (va.typeId() != vb.typeId())
            return false;
        if (va.typeId() == QMetaType::Double)
            return std::bit_cast<uint64_t>(va.toDouble()) == std::bit_cast<uint64_t>(vb.toDouble());
        return va == vb;
    }
    case tParamFormula:
        return SameFormula(
            static_cast<const TFormulaParameter*>(a)->Formula(), static_cast<const TFormulaParameter*>(b)->Formula());
    case tParamUnknown:
        break;
    }
    return false;
}

inline bool SameFormula(const TFormula* a, const TFormula* b)
{
    if (!a || !b)
        return a == b;
    if (a->Operator() != b->Operator() || a->FormulaType() != b->FormulaType() || a->ErrorCode() != b->ErrorCode()
        || a->GetParamCount() != b->GetParamCount())
        return false;
    for (int i = 0; i < a->GetParamCount(); ++i)
        if (!SameOperand(a->GetParam(i), b->GetParam(i)))
            return false;
    return true;
}

} // namespace kivo::test
