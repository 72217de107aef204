#pragma once
// The "(Custom...)" filter of a table column: the dialog's choices (two conditions joined by AND or OR) and how
// they become the column's filter. The dialog in views/widgets only shows and edits a TCustomFilterChoice.

#include "views/table/TableDisplayRows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kivo {

struct TCustomFilterChoice {
    QString Caption; // the column's caption on one line
    int32_t FirstOperator = 0; // an index into CustomFilterOperatorTexts()
    QString FirstValue;
    int32_t SecondOperator = -1; // -1: no second condition
    QString SecondValue;
    bool OrJoin = false;
    friend bool operator==(const TCustomFilterChoice&, const TCustomFilterChoice&) = default;
};

// The operators the dialog offers, in TFilterOperator's order.
QStringList CustomFilterOperatorTexts();
// Blank and non-blank need no value.
bool CustomFilterOperatorTakesValue(int32_t op);

// The dialog's start: the column's filter when it has one, else "equals" with an empty value.
TCustomFilterChoice CustomFilterChoiceOf(const QString& caption, const TColumnFilter* current);
// The column filter of the choices (item and caption are the caller's); nothing when the first operator is not
// one of the list. A second operator outside the list leaves the second condition out; a value that the operator
// does not take is dropped.
std::optional<TColumnFilter> CustomFilterFromChoice(const TCustomFilterChoice& choice);

} // namespace kivo
