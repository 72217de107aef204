/*
 * Translates between a column's filter and the choices of the custom filter dialog, in both
 * directions. Operators travel as plain list indexes, so they are checked against the list before
 * a filter is made from them, and an index outside it means that there is no such condition.
 */
#include "views/table/TableCustomFilter.h"

#include <array>

namespace kivo {

namespace {

// The indexes are cast to TFilterOperator and back, so a text moved out of that enumeration's
// order would select another operator.
constexpr std::array<const char*, 10> CustomOperatorTexts
    = {"equals", "does not equal", "is less than", "is less than or equal to", "is greater than",
        "is greater than or equal to", "is like", "is not like", "is blank", "is not blank"};

bool ValidOperator(int32_t op)
{
    return op >= 0 && size_t(op) < CustomOperatorTexts.size();
}

TFilterCondition ConditionOf(int32_t op, const QString& value)
{
    return {TFilterOperator(op), CustomFilterOperatorTakesValue(op) ? value : QString()};
}

} // namespace

QStringList CustomFilterOperatorTexts()
{
    QStringList texts;
    for (const char* text : CustomOperatorTexts)
        texts << QString::fromLatin1(text);
    return texts;
}

bool CustomFilterOperatorTakesValue(int32_t op)
{
    return ValidOperator(op) && TFilterOperator(op) != TFilterOperator::Blank
        && TFilterOperator(op) != TFilterOperator::NonBlank;
}

TCustomFilterChoice CustomFilterChoiceOf(const QString& caption, const TColumnFilter* current)
{
    TCustomFilterChoice choice;
    choice.Caption = SingleLineCaption(caption);
    // Without a filter the defaults of TCustomFilterChoice stand: first operator 0, "equals", and
    // second operator -1.
    if (!current)
        return choice;
    choice.FirstOperator = int32_t(current->First.Operator);
    choice.FirstValue = current->First.Value;
    if (current->Second) {
        choice.SecondOperator = int32_t(current->Second->Operator);
        choice.SecondValue = current->Second->Value;
        choice.OrJoin = current->OrJoin;
    }
    return choice;
}

std::optional<TColumnFilter> CustomFilterFromChoice(const TCustomFilterChoice& choice)
{
    if (!ValidOperator(choice.FirstOperator))
        return std::nullopt;
    // Item and Caption stay at their defaults here; SetColumnFilter ignores a negative Item, so
    // the caller has to set it first.
    TColumnFilter filter;
    filter.First = ConditionOf(choice.FirstOperator, choice.FirstValue);
    if (ValidOperator(choice.SecondOperator)) {
        filter.Second = ConditionOf(choice.SecondOperator, choice.SecondValue);
        filter.OrJoin = choice.OrJoin;
    }
    return filter;
}

} // namespace kivo
