#pragma once
// Small routines on texts, names and variant values.

#include "core/BaseClasses.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <pugixml.hpp>

#include <cstdint>

namespace kivo {

// Variant type codes as stored settings and the comparison routines know them.
enum TVarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varUString72 = 72,
    varString = 256,
    varAny = 257,
    varUString = 258,
};

// The variant type code of a Qt variant: an invalid variant is varEmpty; a database NULL is a variant holding
// nullptr (NullVariant()) and is varNull.
TVarType VarTypeOf(const QVariant& value);
inline QVariant NullVariant()
{
    return QVariant::fromValue(nullptr);
}

// Texts are compared character by character unless a routine says otherwise; positions are 1-based.

// Splits at the first occurrence of the separator; false (outputs untouched) when there is none or the separator
// is empty.
bool SplitAtSeparator(const QString& text, const QString& separator, QString& before, QString& rest);
// The token of a 0-based index, cut from the left; an index beyond the last token gives the last token. A text
// without the separator is its only token: index 0 gives it, any other index an empty text.
QString GetTokenAt(const QString& text, const QString& separator, int index);
// 0 for an empty text; an empty rest after the last separator is no token ("a;b;" counts 2, "a;;b" counts 3).
int CountTokens(const QString& text, const QString& separator);
// Pieces between separators: an empty text gives one empty line; an empty piece before a separator at the first
// position is dropped; other empty pieces, also after a trailing separator, are kept.
QStringList SplitText(const QString& text, QChar separator);

// Replaces every occurrence of oldText. When newText does not contain oldText, an occurrence that a replacement
// forms with its neighbours is replaced too; otherwise each replacement is final.
QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText);
// Cuts every part from the start mark through the next end mark after it; a start mark without a following end
// mark (or with an empty end mark) is cut alone. An empty start mark changes nothing.
QString RemoveEnclosedParts(const QString& text, const QString& startMark, const QString& endMark);
QString StripLeadingDigits(const QString& text);
QString StripTrailingDigits(const QString& text);
// The first run of consecutive digits; empty when there is none.
QString ExtractFirstDigitRun(const QString& text);
// Keeps the digits, a "-" while nothing has been kept yet and, when allowed, the first separator: " -12,5 kg"
// gives "-12,5".
QString ExtractNumericText(const QString& text, bool allowSeparator, QChar separator);
// True when every character is a digit or "-", also for an empty text.
bool IsDigitsOrMinusOnly(const QString& text);
// True when the text begins with "EC" or "IC" followed by the suffix (case-sensitive).
bool IsECOrICName(const QString& text, const QString& suffix);
// A decimal 32-bit integer with an optional sign and nothing else.
bool TryStrToInt(const QString& text, int& value);

// String lists of name=value lines and string arrays as XML: a child element name + "s" holding one element
// name per entry with the attribute "ID" = position ("Key" = the line's name for lists) and the value as text.
bool StringListToXML(const QStringList& list, pugi::xml_node node, const QString& name);
// A missing element gives an empty list.
QStringList StringListFromXML(pugi::xml_node node, const QString& name);
bool StringArrayToXML(const TSArray& values, pugi::xml_node node, const QString& name);
// Empty when the node is null or the element is missing.
void StringArrayFromXML(pugi::xml_node node, const QString& name, TSArray& values);

// Column letters, bijective base 26: "A" = 1, "Z" = 26, "AA" = 27, "AZ" = 52. Only one or two upper-case letters
// are read (other texts give 0); numbers below 1 give an empty text.
int LettersToNumber(const QString& text);
QString NumberToLetters(int n);
// "A" for 0, else NumberToLetters.
QString NumberToLettersOrA(int n);
// Plate rows: 1 to 26 are "A" to "Z", from 27 on "a", "b" ... (1536-well plates end with "f"). Rows below 1
// give an empty text, an empty letter 0.
QString RowIndexToLetter(int row);
int LetterToRowIndex(const QString& letter);

// The order of sample names, without regard to case: names of one or two characters plainly, then by first
// character, by the text before the last blank, and by the number after the first character of the rest, so
// that X2 sorts before X10 and "Std B2" before "Std B10".
int CompareSampleNames(const QString& a, const QString& b);
// The sort function of named objects (nil counts as an empty name): as CompareSampleNames up to the first
// character, then by the text before the first blank, whose numbers after the first character decide when both
// are integers, then by the rest.
int CompareSampleNameItems(const TNamedObject* a, const TNamedObject* b);
// The positions of names in CompareSampleNameItems's order, each name taken apart once; equal names keep their
// order.
std::vector<int> SampleNameItemOrder(const QStringList& names);
// The order of the first count names by CompareSampleNames; equal names keep their order.
TIArray SortIndexBySampleName(int count, const QStringList& names);
// The same for a list of named objects; items beyond the list count as empty names.
template <class L> TIArray SortIndexBySampleName(int count, const L& list)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const auto* item = list.GetItem(i);
        names.append(item ? item->Name() : QString());
    }
    return SortIndexBySampleName(count, names);
}

// False for an empty text or a forbidden character: the double quote, "/", "<", ">", "\" and "|"; unless
// lenient also the apostrophe, "+", ";", "=", "[" and "]". Characters from a start mark through the next end mark
// are not checked, nor is an end mark; a mark given as QChar(0) is not used.
bool IsValidNameText(const QString& text, bool lenient, QChar startMark, QChar endMark);

// Compares two cell values by kind: 1 dates, 2 times (date values as they are, texts read with the program's
// date and time formats), 3 integers, 4 numbers (a floating NaN first, texts read as typed numbers); any other kind,
// and values that do not read, by the generic comparison: empty and null first, then numbers by value, dates by time,
// texts in locale order. result is -1, 0 or 1.
void CompareVariantValues(const QVariant& a, const QVariant& b, int& result, int kind);

// A date text in the program's short date format (its order of day, month and year); a time text in its long or
// short time format. False when the text does not read (the output untouched).
bool TryStrToDate(const QString& text, QDate& date);
bool TryStrToTime(const QString& text, QTime& time);

// A moment as stored date values have it: days since 1899-12-30, the time of day as fraction (local time).
double DateTimeToDayNumber(const QDateTime& moment);
// Invalid for a number that is not finite or lies outside the years 1 to 9999.
QDateTime DayNumberToDateTime(double days);

// The classes of variant types: integers (2, 3, 16 to 20), floats (4 to 6) and strings (8, 72, 256, 258).
bool IsIntegerVarType(TVarType type);
bool IsFloatVarType(TVarType type);
bool IsStringVarType(TVarType type);
// True when both types are of one class: equal, both integer, both floating or both string types. Empty, null,
// unknown-interface (13) and 257 never match.
bool SameVarTypeClass(TVarType a, TVarType b);

// Converts a value to a variant type. On failure the default converted to the type; when that fails too, the
// default as it is. The result of a successful conversion carries the Qt type that matches the code.
QVariant VarAsTypeDef(const QVariant& value, TVarType type, const QVariant& def);
// Converts without fallback; false when the value does not convert.
bool TryVarAsType(const QVariant& value, TVarType type, QVariant& out);

} // namespace kivo
