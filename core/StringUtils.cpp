/*
 * Text helpers, the ordering of sample names, and the conversion and comparison of variants. The
 * sample orders take each name apart once into a key and compare the keys, so a sort does not
 * split names again and again. Conversions start from VarTypeOf, which maps a Qt type to a variant
 * type, and TryVarAsType hands the value to one routine per target type. Stored values are
 * converted with "." as decimal sign, while CompareVariantValues and the date and time readers
 * follow the current format settings. Dates pass through these routines as day numbers, so that
 * they compare as doubles.
 */
#include "core/StringUtils.h"

#include "core/XmlValues.h"
#include "core/formats/FormatSettings.h"
#include "core/formats/NumberFormats.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace kivo {

namespace {

// Only ASCII digits count, because TryStrToInt subtracts '0' from the code; QChar::isDigit would
// also let digits of other scripts through.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int sign(qint64 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int compareNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

// Stored date values count days from 1899-12-30, the time of day as fraction.
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kDayMSecs = 86400000;

// 1900-01-01 06:00 gives 2.25. Before day zero the fraction is still added, so 1899-12-29 06:00 is
// -1 + 0.25 = -0.75 and the numbers keep rising with time. An invalid time counts as midnight.
double dayNumber(const QDate& date, const QTime& time)
{
    return double(kDayZero.daysTo(date)) + (time.isValid() ? time.msecsSinceStartOfDay() / double(kDayMSecs) : 0.0);
}

} // namespace

// Splits at the first separator. On false, before and rest keep their values. The text is read
// again after before is written, so before must not be the same object as text.
bool SplitAtSeparator(const QString& text, const QString& separator, QString& before, QString& rest)
{
    if (separator.isEmpty())
        return false;
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return false;
    before = text.left(at);
    rest = text.mid(at + separator.size());
    return true;
}

// Index 0 is the first token. Once the text has a separator, an index past the end gives the last
// token ("a;b" with 5 gives "b"); a text without a separator has only index 0 and is empty for
// others.
QString GetTokenAt(const QString& text, const QString& separator, int index)
{
    QString before, rest;
    if (!SplitAtSeparator(text, separator, before, rest))
        return index == 0 ? text : QString();
    QString current = text;
    // The rest is copied into current for the next round, so that the input of the split is never
    // one of its outputs.
    for (int i = 0; i < index && SplitAtSeparator(current, separator, before, rest); ++i)
        current = rest;
    return SplitAtSeparator(current, separator, before, rest) ? before : current;
}

// A separator at the end closes the last token and opens no new one: "a;b" and "a;b;" both give 2.
// An empty separator makes a non-empty text one token.
int CountTokens(const QString& text, const QString& separator)
{
    if (text.isEmpty())
        return 0;
    if (separator.isEmpty())
        return 1;
    const int count = int(text.count(separator)) + 1;
    return text.endsWith(separator) ? count - 1 : count;
}

// Drops one leading empty part: ";a;b" gives "a" and "b", but ";;a" still gives "" and "a". An
// empty text gives one empty part.
QStringList SplitText(const QString& text, QChar separator)
{
    QStringList lines = text.split(separator, Qt::KeepEmptyParts);
    if (lines.size() > 1 && text.startsWith(separator))
        lines.removeFirst();
    return lines;
}

// Replaces until no occurrence is left, also those formed by a replacement: two blanks by one
// turns a run of four blanks into a single blank.
QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText)
{
    if (oldText.isEmpty())
        return text;
    // Repeating would never end here, as each replacement brings the old text back, so one
    // ordinary pass is made.
    if (newText.contains(oldText))
        return QString(text).replace(oldText, newText);

    // Replacing again from the beginning after each replacement is the same as this single left-to-right pass:
    // the processed text never holds an occurrence, so a new one must end in the replacement or after it, and
    // the replacement goes back onto the input. Some growing replacements never end ("ab" by "bbaa" in "aab");
    // the pass stops when the text has grown far beyond what a finite replacement gives.
    const qsizetype limit = std::min<qsizetype>(
        qsizetype(1) << 28, std::max<qsizetype>(qsizetype(1) << 20, (text.size() + 1) * (newText.size() + 1) * 4));
    QString out;
    out.reserve(text.size());
    QString pending; // unprocessed input, reversed, so that the next character is at the back
    pending.reserve(text.size());
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        pending.append(text[i]);
    while (!pending.isEmpty()) {
        out.append(pending.back());
        pending.chop(1);
        if (out.endsWith(oldText)) {
            out.chop(oldText.size());
            // The limit lies between 2^20 and 2^28 characters. When the next replacement would
            // pass it, the occurrence just cut off is put back, and the unread input is copied
            // behind it unchanged, so no text is lost.
            if (out.size() + pending.size() + newText.size() > limit) {
                out.append(oldText);
                break;
            }
            // Pushed in reverse, so that the first character of the replacement is read next and
            // can complete an occurrence with what already stands in out.
            for (qsizetype i = newText.size() - 1; i >= 0; --i)
                pending.append(newText[i]);
        }
    }
    // Holds something only after the break above; a pass that ran to its end has emptied pending.
    for (qsizetype i = pending.size() - 1; i >= 0; --i)
        out.append(pending[i]);
    return out;
}

// "a[b]c[d" first loses "[b]" and then, as no end mark follows, only the "[", which gives "acd".
// Marks do not nest: "[a[b]c]" ends at the first "]" and leaves "c]".
QString RemoveEnclosedParts(const QString& text, const QString& startMark, const QString& endMark)
{
    if (startMark.isEmpty())
        return text;
    QString result = text;
    qsizetype start;
    // The search starts from the beginning each time, so a start mark formed by a removal is found
    // too. Each round removes at least the start mark, so the loop ends.
    while ((start = result.indexOf(startMark)) >= 0) {
        // Searching behind the whole start mark lets both marks be the same text, such as a quote.
        const qsizetype end = endMark.isEmpty() ? -1 : result.indexOf(endMark, start + startMark.size());
        if (end < 0)
            result.remove(start, startMark.size());
        else
            result.remove(start, end + endMark.size() - start);
    }
    return result;
}

QString StripLeadingDigits(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    return text.mid(i);
}

QString StripTrailingDigits(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && isAsciiDigit(text[n - 1]))
        --n;
    return text.left(n);
}

// "AB12C3" gives "12"; without a digit both positions reach the end and the result is empty.
QString ExtractFirstDigitRun(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && !isAsciiDigit(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && isAsciiDigit(text[end]))
        ++end;
    return text.mid(start, end - start);
}

// Drops what does not belong to a number instead of refusing the text: "1.234,5" with "," as
// separator gives "1234,5". A minus is kept only before everything else taken, so "a-1-2" gives
// "-12". The result can be empty or a lone "-".
QString ExtractNumericText(const QString& text, bool allowSeparator, QChar separator)
{
    QString result;
    bool separatorTaken = false;
    for (QChar c : text) {
        if (isAsciiDigit(c)) {
            result.append(c);
        } else if (c == QLatin1Char('-') && result.isEmpty()) {
            result.append(c);
        } else if (allowSeparator && c == separator && !separatorTaken) {
            result.append(c);
            separatorTaken = true;
        }
    }
    return result;
}

// Tests the characters, not the form: an empty text and "1-2" are both true, so a true result does
// not mean that TryStrToInt succeeds.
bool IsDigitsOrMinusOnly(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('-'); });
}

// A case-sensitive test of the beginning only; further characters may follow the suffix.
bool IsECOrICName(const QString& text, const QString& suffix)
{
    return text.startsWith(QLatin1String("EC") + suffix) || text.startsWith(QLatin1String("IC") + suffix);
}

// An optional sign and digits, nothing else: blanks are not trimmed and a sign alone fails. On
// false, value keeps what it had, which sampleNameKey relies on for its default of 0.
bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return false;
        v = v * 10 + (text[i].unicode() - '0');
        // Checked after each digit, so v stays small however long the text is. One more than
        // INT32_MAX passes here because "-2147483648" is valid; without the minus it is refused
        // below.
        if (v > qint64(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return false;
    value = int(v);
    return true;
}

// Writes a parent element named after the list plus "s", with one child per line. The line is
// split at its first "=": "A=1=2" gives the key "A" and the text "1=2". A line without "=" becomes
// a key with an empty text.
bool StringListToXML(const QStringList& list, pugi::xml_node node, const QString& name)
{
    pugi::xml_node parent = node.append_child(ToXml(name + QLatin1Char('s')).constData());
    const QByteArray elementName = ToXml(name);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& line = list[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        pugi::xml_node child = parent.append_child(elementName.constData());
        child.append_attribute("ID").set_value(qlonglong(i));
        child.append_attribute("Key").set_value(ToXml(eq < 0 ? line : line.left(eq)).constData());
        child.text().set(ToXml(eq < 0 ? QString() : line.mid(eq + 1)).constData());
    }
    return true;
}

// Takes the child elements in document order; neither their names nor their ID are looked at. Key
// and text are always joined by "=", so a line "abc" comes back as "abc=". A missing parent gives
// an empty list.
QStringList StringListFromXML(pugi::xml_node node, const QString& name)
{
    QStringList list;
    const pugi::xml_node parent = node.child(ToXml(name + QLatin1Char('s')).constData());
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            list.append(FromXml(child.attribute("Key").value()) + QLatin1Char('=') + FromXml(child.text().get()));
    return list;
}

// Same layout as StringListToXML, but without a key: the whole value is the element's text, so a
// "=" needs no special care.
bool StringArrayToXML(const TSArray& values, pugi::xml_node node, const QString& name)
{
    pugi::xml_node parent = node.append_child(ToXml(name + QLatin1Char('s')).constData());
    const QByteArray elementName = ToXml(name);
    for (size_t i = 0; i < values.size(); ++i) {
        pugi::xml_node child = parent.append_child(elementName.constData());
        child.append_attribute("ID").set_value(qulonglong(i));
        child.text().set(ToXml(values[i]).constData());
    }
    return true;
}

// The array is emptied first, even when the node is null, so old values never survive a read. The
// order of the elements decides the index, not their ID.
void StringArrayFromXML(pugi::xml_node node, const QString& name, TSArray& values)
{
    values.clear();
    if (!node)
        return;
    const pugi::xml_node parent = node.child(ToXml(name + QLatin1Char('s')).constData());
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            values.push_back(FromXml(child.text().get()));
}

// For capital letters: "A" is 1, "Z" is 26 and "AB" is 1 * 26 + 2 = 28. Texts that are empty or
// longer than two letters give 0. The characters are not checked.
int LettersToNumber(const QString& text)
{
    if (text.size() == 1)
        return text[0].unicode() - 64;
    if (text.size() == 2)
        return (text[0].unicode() - 64) * 26 + (text[1].unicode() - 64);
    return 0;
}

// Reverses LettersToNumber for 1 to 702 and goes on with three letters from 703. For 28, 27 % 26 =
// 1 gives "B", then n = 27 / 26 = 1 gives "A", together "AB". Numbers below 1 give an empty text.
QString NumberToLetters(int n)
{
    QString letters;
    while (n > 0) {
        // There is no letter for zero, hence n - 1 here and in the division: 26 has to give "Z"
        // and then stop.
        letters.prepend(QChar(65 + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

QString NumberToLettersOrA(int n)
{
    return n == 0 ? QStringLiteral("A") : NumberToLetters(n);
}

// Unlike NumberToLetters this stays at one letter: 1 to 26 are "A" to "Z", and 27 goes on with "a"
// (27 + 70 = 97). The range has no upper check.
QString RowIndexToLetter(int row)
{
    if (row < 1)
        return QString();
    return QString(QChar(row <= 26 ? 64 + row : row + 70));
}

// Reverses RowIndexToLetter, reading the first character only. Codes from 97 on are small letters,
// so "a" gives 97 - 70 = 27. An empty text gives 0, which is no row.
int LetterToRowIndex(const QString& letter)
{
    if (letter.isEmpty())
        return 0;
    const int code = letter[0].unicode();
    return code <= 96 ? code - 64 : code - 70;
}

namespace {

// Splits at the last blank (fromEnd) or the first one; a blank at the end (at the start) does not split, and
// without a split the head is empty and the tail the whole name.
void splitSampleName(const QString& name, bool atLastBlank, QString& head, QString& tail)
{
    // "Plate one A1" splits at the last blank into "Plate one" and "A1", at the first into "Plate"
    // and "one A1".
    const qsizetype at = atLastBlank ? name.lastIndexOf(QLatin1Char(' ')) : name.indexOf(QLatin1Char(' '));
    // When the blank found stands at the edge, no other blank is tried: "A B " stays whole when
    // split at the last blank.
    const bool splits = at >= 0 && (atLastBlank ? at != name.size() - 1 : at != 0);
    head = splits ? name.left(at) : QString();
    tail = splits ? name.mid(at + 1) : name;
}

// Steps shared by both sample orders; true when they decide.
bool compareSampleNameStart(const QString& a, const QString& b, int& result)
{
    if (a.size() <= 1 || b.size() <= 1) {
        result = compareNoCase(a, b);
        return true;
    }
    result = compareNoCase(a.left(1), b.left(1));
    return result != 0;
}

// What the sample orders read of a name, taken apart once: a sort compares each name many times. The names split
// at the last blank (CompareSampleNames, whose tail may be numbered) or at the first (CompareSampleNameItems, whose
// head may be).
struct TSampleNameKey {
    // Names of at most one character leave the fields below at their defaults; the compare
    // routines settle such names before they read them.
    QString Name;
    QString Head;
    QString Tail;
    bool Numbered = false;
    // Means something only when Numbered is set.
    int Number = 0;
};

TSampleNameKey sampleNameKey(const QString& name, bool atLastBlank)
{
    TSampleNameKey key;
    key.Name = name;
    if (name.size() <= 1)
        return key;
    splitSampleName(name, atLastBlank, key.Head, key.Tail);
    // The first character of the part is skipped and the remainder must be an integer as a whole:
    // "A12" gives 12, while "A12b" and "AB3" are not numbered. A name without a blank has an empty
    // head, so it is never numbered when split at the first blank.
    key.Numbered = TryStrToInt((atLastBlank ? key.Tail : key.Head).mid(1), key.Number);
    return key;
}

// Compares the first letter, then the heads, then the numbers or else the tails. "Run A2" comes
// before "Run A10", since 2 is less than 10, where a text comparison would put it behind.
int compareSampleNameKeys(const TSampleNameKey& a, const TSampleNameKey& b)
{
    if (a.Name.size() <= 1 || b.Name.size() <= 1)
        return compareNoCase(a.Name, b.Name);
    int result = QStringView(a.Name).left(1).compare(QStringView(b.Name).left(1), Qt::CaseInsensitive);
    if (result != 0)
        return result;
    if (!a.Head.isEmpty() || !b.Head.isEmpty()) {
        result = compareNoCase(a.Head, b.Head);
        if (result != 0)
            return result;
    }
    // Taken as qint64, because the difference of two int values can exceed an int. Equal numbers
    // give 0 without a look at the tails.
    if (a.Numbered && b.Numbered)
        return sign(qint64(a.Number) - b.Number);
    return compareNoCase(a.Tail, b.Tail);
}

// Here the number stands in the head: "X2 a" comes before "X10 a". The tails decide only when the
// heads are equal apart from case.
int compareSampleItemKeys(const TSampleNameKey& a, const TSampleNameKey& b)
{
    int result = 0;
    if (compareSampleNameStart(a.Name, b.Name, result))
        return result;
    // Neither name splits, so the tails are the whole names and the names themselves are compared.
    if (a.Head.isEmpty() && b.Head.isEmpty())
        return compareNoCase(a.Name, b.Name);
    result = compareNoCase(a.Head, b.Head);
    // Heads that differ as text are ordered by their numbers when both have one; the text result
    // counts only if one of them has none.
    if (result != 0)
        return a.Numbered && b.Numbered ? sign(qint64(a.Number) - b.Number) : result;
    return compareNoCase(a.Tail, b.Tail);
}

} // namespace

int CompareSampleNames(const QString& a, const QString& b)
{
    return compareSampleNameKeys(sampleNameKey(a, true), sampleNameKey(b, true));
}

// A null object is compared like one with an empty name.
int CompareSampleNameItems(const TNamedObject* a, const TNamedObject* b)
{
    return compareSampleItemKeys(
        sampleNameKey(a ? a->Name() : QString(), false), sampleNameKey(b ? b->Name() : QString(), false));
}

// Gives positions into names, not the names: "X10 a", "X2 a" gives 1, 0. The order is that of
// CompareSampleNameItems, and equal names stay in their given order.
std::vector<int> SampleNameItemOrder(const QStringList& names)
{
    std::vector<TSampleNameKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString& name : names)
        keys.push_back(sampleNameKey(name, false));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return compareSampleItemKeys(keys[size_t(a)], keys[size_t(b)]) < 0; });
    return order;
}

// Gives the indexes 0 to count - 1 in the order of CompareSampleNames. Where count exceeds the
// list, the missing names count as empty; a count of 0 or less gives an empty result.
TIArray SortIndexBySampleName(int count, const QStringList& names)
{
    std::vector<TSampleNameKey> keys;
    // A negative count converted to size_t would ask for a huge reserve.
    keys.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        keys.push_back(sampleNameKey(i < names.size() ? names[i] : QString(), true));
    TIArray order;
    order.reserve(keys.size());
    for (int i = 0; i < count; ++i) {
        // Each index goes in front of the first placed one that is greater, so equal names keep
        // their input order. The effort grows with the square of count.
        auto at = std::find_if(order.begin(), order.end(),
            [&](int placed) { return compareSampleNameKeys(keys[size_t(placed)], keys[size_t(i)]) > 0; });
        order.insert(at, i);
    }
    return order;
}

// Lenient refuses only the first character set, strict refuses both. Text from a start mark to the
// next end mark is not checked: with "<" and ">" as marks "a<b/c>d" is valid. A null mark switches
// that mark off, and an empty text is never valid.
bool IsValidNameText(const QString& text, bool lenient, QChar startMark, QChar endMark)
{
    if (text.isEmpty())
        return false;
    static const QString lenientSet = QStringLiteral("\"/<>\\|");
    static const QString strictSet = QStringLiteral("'+;=[]");
    const bool useStart = !startMark.isNull();
    const bool useEnd = !endMark.isNull();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (useStart && c == startMark) {
            if (useEnd) {
                // A start mark without an end mark after it exempts only itself.
                const qsizetype end = text.indexOf(endMark, i + 1);
                // Jumps onto the end mark; the loop's increment then goes on behind it.
                if (end >= 0)
                    i = end;
            }
            continue;
        }
        // An end mark without a start mark before it passes too, even when it belongs to a refused
        // set.
        if (useEnd && c == endMark)
            continue;
        if (lenientSet.contains(c) || (!lenient && strictSet.contains(c)))
            return false;
    }
    return true;
}

// An invalid QVariant is varEmpty and one holding nullptr is varNull; the conversions treat the
// two differently. All date and time types share varDate, so dateValueOf has to look at the Qt
// type again. Types not listed, such as string lists, give varUnknown.
TVarType VarTypeOf(const QVariant& value)
{
    if (!value.isValid())
        return varEmpty;
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return varNull;
    case QMetaType::Short:
        return varSmallint;
    case QMetaType::Int:
        return varInteger;
    case QMetaType::Float:
        return varSingle;
    case QMetaType::Double:
        return varDouble;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return varDate;
    case QMetaType::Bool:
        return varBoolean;
    case QMetaType::SChar:
    case QMetaType::Char:
        return varShortInt;
    case QMetaType::UChar:
        return varByte;
    case QMetaType::UShort:
        return varWord;
    case QMetaType::UInt:
        return varLongWord;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return varInt64;
    case QMetaType::QString:
        return varUString;
    case QMetaType::QByteArray:
        return varString;
    default:
        return varUnknown;
    }
}

bool IsIntegerVarType(TVarType t)
{
    switch (t) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return true;
    default:
        return false;
    }
}

// VarTypeOf does not return varCurrency; it comes in only as a type that a caller asks for.
bool IsFloatVarType(TVarType t)
{
    return t == varSingle || t == varDouble || t == varCurrency;
}

bool IsStringVarType(TVarType t)
{
    return t == varOleStr || t == varString || t == varUString || t == varUString72;
}

namespace {

// A number read from a variant: texts with "." (the conversion of stored values never depends on the locale).
bool toNumber(const QVariant& v, double& out)
{
    switch (VarTypeOf(v)) {
    case varEmpty:
        out = 0;
        return true;
    case varBoolean:
        // True is -1 in platform variants, and genericCompare uses the same value.
        out = v.toBool() ? -1 : 0;
        return true;
    case varDate:
        // A date is never turned into a number here, so converting one to an integer, a float or a
        // boolean fails.
        return false;
    default:
        break;
    }
    if (IsStringVarType(VarTypeOf(v))) {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

// NaN and infinity fail, so they never reach the integer casts, where their result would be
// undefined.
bool inRange(double d, double lo, double hi)
{
    return std::isfinite(d) && d >= lo && d <= hi;
}

// The integer types: the number rounded half to even, as the platform's variant conversion does, and in the type's
// range.
bool toIntegerVariant(const QVariant& value, TVarType type, QVariant& out)
{
    double d = 0;
    if (!toNumber(value, d))
        return false;
    // Rounded before the range check: for varByte 255.4 becomes 255 and fits, while 255.5 becomes
    // 256 and is refused. Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4.
    d = std::nearbyint(d);
    switch (type) {
    case varSmallint:
        if (!inRange(d, -32768, 32767))
            return false;
        out = QVariant::fromValue<short>(short(d));
        return true;
    case varInteger:
        if (!inRange(d, INT32_MIN, INT32_MAX))
            return false;
        out = QVariant(int(d));
        return true;
    case varShortInt:
        if (!inRange(d, -128, 127))
            return false;
        out = QVariant::fromValue<signed char>((signed char)d);
        return true;
    case varByte:
        if (!inRange(d, 0, 255))
            return false;
        out = QVariant::fromValue<uchar>(uchar(d));
        return true;
    case varWord:
        if (!inRange(d, 0, 65535))
            return false;
        out = QVariant::fromValue<ushort>(ushort(d));
        return true;
    case varLongWord:
        if (!inRange(d, 0, 4294967295.0))
            return false;
        out = QVariant(uint(d));
        return true;
    default:
        if (!inRange(d, -9.2233720368547758e18, 9.2233720368547758e18))
            return false;
        out = QVariant(qlonglong(d));
        return true;
    }
}

// "true" and "false" in any case, else a number other than 0.
bool toBooleanVariant(const QVariant& value, TVarType from, QVariant& out)
{
    // Only texts are tested for the two words; a text such as "1" or "0" then goes on to the
    // number test.
    if (IsStringVarType(from)) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            out = true;
            return true;
        }
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            out = false;
            return true;
        }
    }
    double d = 0;
    // NaN differs from 0 and would otherwise count as true.
    if (!toNumber(value, d) || std::isnan(d))
        return false;
    out = QVariant(d != 0);
    return true;
}

// A date, an ISO date text, or a day number as stored date values are.
bool toDateVariant(const QVariant& value, TVarType from, QVariant& out)
{
    if (from == varDate) {
        out = value.toDateTime();
        return true;
    }
    if (IsStringVarType(from)) {
        // Only ISO texts are taken here; the user's date format matters in TryStrToDate and
        // CompareVariantValues instead.
        QDateTime dt = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (!dt.isValid())
            return false;
        out = dt;
        return true;
    }
    double d = 0;
    if (!toNumber(value, d))
        return false;
    const QDateTime moment = DayNumberToDateTime(d);
    if (!moment.isValid())
        return false;
    out = moment;
    return true;
}

QString toVariantString(const QVariant& value, TVarType from)
{
    if (from == varEmpty)
        return QString(QLatin1String(""));
    if (from == varBoolean)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // 15 significant digits hide the binary remainder of a double: 0.1 + 0.2 gives "0.3". A float
    // is widened first, so 0.1f gives "0.100000001490116".
    if (from == varDouble || from == varSingle)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

// Types match when equal or when both are integer, float or text types. Booleans and dates match
// only themselves, and empty, null, unknown or varAny match nothing, not even the same type.
bool SameVarTypeClass(TVarType a, TVarType b)
{
    auto excluded = [](TVarType t) { return t == varEmpty || t == varNull || t == varUnknown || t == varAny; };
    if (excluded(a) || excluded(b))
        return false;
    if (a == b)
        return true;
    return (IsIntegerVarType(a) && IsIntegerVarType(b)) || (IsFloatVarType(a) && IsFloatVarType(b))
        || (IsStringVarType(a) && IsStringVarType(b));
}

// On false, out is left as it was. An empty value still converts, to 0, false or an empty text,
// whereas null becomes only null or is passed on as varVariant.
bool TryVarAsType(const QVariant& value, TVarType type, QVariant& out)
{
    const TVarType from = VarTypeOf(value);
    if (from == varNull && type != varNull && type != varVariant)
        return false;
    switch (type) {
    case varEmpty:
        out = QVariant();
        return true;
    case varNull:
        out = NullVariant();
        return true;
    case varVariant:
        out = value;
        return true;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return toIntegerVariant(value, type, out);
    case varSingle:
    case varDouble:
    case varCurrency: {
        double d = 0;
        if (!toNumber(value, d))
            return false;
        // Currency is kept as a plain double, without rounding to a fixed number of decimals.
        out = type == varSingle ? QVariant(float(d)) : QVariant(d);
        return true;
    }
    case varBoolean:
        return toBooleanVariant(value, from, out);
    case varDate:
        return toDateVariant(value, from, out);
    case varOleStr:
    case varString:
    case varUString:
    case varUString72:
        out = toVariantString(value, from);
        return true;
    default:
        return false;
    }
}

// An invalid moment gives 0, the same number as midnight of 1899-12-30, so a caller who must tell
// them apart has to check first.
double DateTimeToDayNumber(const QDateTime& moment)
{
    return moment.isValid() ? dayNumber(moment.date(), moment.time()) : 0.0;
}

QDateTime DayNumberToDateTime(double days)
{
    // 0001-01-01 and 9999-12-31 as day numbers.
    constexpr double first = -693593;
    // An exclusive bound: 2958465 is 9999-12-31, so the hours of that last day still pass and the
    // following midnight does not.
    constexpr double last = 2958466;
    if (!std::isfinite(days) || days < first || days >= last)
        return QDateTime();
    // Rounded to whole milliseconds, because a day fraction held in a double is seldom exact.
    return QDateTime(kDayZero, QTime(0, 0)).addMSecs(qint64(std::llround(days * double(kDayMSecs))));
}

// Tries the value, then the default in the same type, then gives the default as it is. For
// varInteger "abc" with the default "7" gives the integer 7; with the default "x" it gives the
// text "x", so the result may be of another type than asked for.
QVariant VarAsTypeDef(const QVariant& value, TVarType type, const QVariant& def)
{
    QVariant out;
    if (TryVarAsType(value, type, out))
        return out;
    if (TryVarAsType(def, type, out))
        return out;
    return def;
}

namespace {

// A date alone gives a whole number and a time alone a fraction below 1. Invalid values give
// nothing instead of a number that would sort among real ones.
std::optional<double> dateValueOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        return dayNumber(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return std::nullopt;
        return dayNumber(v.toDate(), QTime());
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return std::nullopt;
        return v.toTime().msecsSinceStartOfDay() / double(kDayMSecs);
    default:
        return std::nullopt;
    }
}

// The test for empty is needed, as all_of is true for an empty text and "1..2024" would pass as a
// date with an empty part.
bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// A date text in the order of the short date pattern: day, month and year separated by the date separator,
// the year optional (this year) and with two digits taken into 1950 to 2049.
std::optional<QDate> readDateText(const QString& input, const TFormatSettings& fs)
{
    const QString text = input.trimmed();
    // The exact pattern is tried first; the looser reading by parts below serves only texts that
    // do not fit it.
    const QDate direct = QDate::fromString(text, fs.ShortDateFormat);
    if (direct.isValid())
        return direct;
    const QStringList parts = text.split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3 || !std::all_of(parts.begin(), parts.end(), allDigits))
        return std::nullopt;
    struct Field {
        QChar letter;
        qsizetype position;
    };
    // The first place of each letter in the pattern gives the order of the parts: "yyyy-MM-dd" has
    // y at 0, M at 5 and d at 8, so the parts are read as year, month, day.
    Field fields[] = {{QLatin1Char('d'), fs.ShortDateFormat.indexOf(QLatin1Char('d'))},
        {QLatin1Char('M'), fs.ShortDateFormat.indexOf(QLatin1Char('M'))},
        {QLatin1Char('y'), fs.ShortDateFormat.indexOf(QLatin1Char('y'))}};
    for (Field& f : fields)
        if (f.position < 0)
            f.position = std::numeric_limits<qsizetype>::max();
    std::stable_sort(
        std::begin(fields), std::end(fields), [](const Field& a, const Field& b) { return a.position < b.position; });
    int day = 0, month = 0, year = QDate::currentDate().year();
    int next = 0;
    for (const Field& f : fields) {
        // With two parts the year keeps its preset and takes no part, so next moves on only for
        // day and month.
        if (parts.size() == 2 && f.letter == QLatin1Char('y'))
            continue;
        const QString& part = parts[next++];
        // At most four digits, which also keeps toInt from overflowing.
        if (part.size() > 4)
            return std::nullopt;
        const int value = part.toInt();
        if (f.letter == QLatin1Char('d'))
            day = value;
        else if (f.letter == QLatin1Char('M'))
            month = value;
        else
            year = part.size() <= 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// A time text: hours, minutes and seconds (with a fraction) separated by the time separator, optionally
// followed by AM or PM; hours alone only with AM or PM.
std::optional<QTime> readTimeText(const QString& input, const TFormatSettings& fs)
{
    QString text = input.trimmed();
    for (const QString& pattern : {fs.LongTimeFormat, fs.ShortTimeFormat}) {
        const QTime direct = QTime::fromString(text, pattern);
        if (direct.isValid())
            return direct;
    }
    // -1 without a suffix, 0 for AM, 1 for PM.
    int halfDay = -1;
    if (text.endsWith(QLatin1String("AM"), Qt::CaseInsensitive)
        || text.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) {
        halfDay = text.right(2).compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        text = text.left(text.size() - 2).trimmed();
    }
    const QStringList parts = text.split(fs.TimeSeparator);
    if (parts.size() > 3 || (parts.size() == 1 && halfDay < 0))
        return std::nullopt;
    int values[2] = {0, 0};
    for (int i = 0; i < qMin<int>(int(parts.size()), 2); ++i) {
        if (!allDigits(parts[i]) || parts[i].size() > 2)
            return std::nullopt;
        values[i] = parts[i].toInt();
    }
    int hour = values[0];
    const int minute = values[1];
    double seconds = 0;
    if (parts.size() == 3) {
        QString sec = parts[2];
        sec.replace(fs.DecimalSeparator, QLatin1Char('.'));
        const qsizetype dot = sec.indexOf(QLatin1Char('.'));
        if (!allDigits(dot < 0 ? sec : sec.left(dot))
            || (dot >= 0 && dot + 1 < sec.size() && !allDigits(sec.mid(dot + 1))))
            return std::nullopt;
        seconds = sec.toDouble();
    }
    if (halfDay >= 0) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 first, so 12 AM is hour 0, 12 PM is 12 and 3 PM is 15.
        hour = hour % 12 + 12 * halfDay;
    }
    const int msecs = int(std::lround(seconds * 1000));
    const QTime time(hour, minute, msecs / 1000, msecs % 1000);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// Typed date values skip the text readers. Texts give a day fraction when asTime is set and
// otherwise a whole day number.
std::optional<double> readDateOrTime(const QVariant& v, bool asTime, const TFormatSettings& fs)
{
    if (VarTypeOf(v) == varDate)
        return dateValueOf(v);
    const QString text = v.toString();
    if (asTime) {
        const auto time = readTimeText(text, fs);
        return time ? std::optional<double>(time->msecsSinceStartOfDay() / double(kDayMSecs)) : std::nullopt;
    }
    const auto date = readDateText(text, fs);
    return date ? std::optional<double>(dayNumber(*date, QTime())) : std::nullopt;
}

bool isNumericType(TVarType t)
{
    return IsIntegerVarType(t) || IsFloatVarType(t) || t == varBoolean;
}

// NaN sorts before each number and equals another NaN. With plain comparisons it would seem equal
// to everything and upset a sort.
int compareDoubles(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Decides in this order: missing values first, integers, other numbers, dates, and at last the
// texts in the user's locale. A number against a text is compared as text, so 10 comes before "9".
int genericCompare(const QVariant& a, const QVariant& b)
{
    const TVarType ta = VarTypeOf(a);
    const TVarType tb = VarTypeOf(b);
    const bool noneA = ta == varEmpty || ta == varNull;
    const bool noneB = tb == varEmpty || tb == varNull;
    if (noneA || noneB)
        return noneA == noneB ? 0 : (noneA ? -1 : 1);
    if (IsIntegerVarType(ta) && IsIntegerVarType(tb)) {
        // Integers are not compared as doubles, which cannot tell neighbours beyond 2^53 apart.
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isNumericType(ta) && isNumericType(tb))
        return compareDoubles(ta == varBoolean ? (a.toBool() ? -1 : 0) : a.toDouble(),
            tb == varBoolean ? (b.toBool() ? -1 : 0) : b.toDouble());
    // An invalid date becomes NaN and so sorts before the valid ones.
    if (ta == varDate && tb == varDate)
        return compareDoubles(dateValueOf(a).value_or(std::nan("")), dateValueOf(b).value_or(std::nan("")));
    const int c = QString::localeAwareCompare(a.toString(), b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Typed numbers as they are, texts as typed numbers; nothing for other values.
std::optional<double> numberOf(const QVariant& v)
{
    const TVarType t = VarTypeOf(v);
    if (IsIntegerVarType(t) || IsFloatVarType(t))
        return v.toDouble();
    double value = 0;
    if (IsStringVarType(t) && TryStrToValue(v.toString(), value))
        return value;
    return std::nullopt;
}

// Other types go through their text: a double 3.0 reads as "3" and is taken, 2.5 is not. Texts are
// limited to the 32-bit range of TryStrToInt.
std::optional<qint64> integerOf(const QVariant& v)
{
    if (IsIntegerVarType(VarTypeOf(v)))
        return v.toLongLong();
    int value = 0;
    if (TryStrToInt(v.toString(), value))
        return value;
    return std::nullopt;
}

} // namespace

// Reads with the current format settings; on false, date is unchanged.
bool TryStrToDate(const QString& text, QDate& date)
{
    const auto read = readDateText(text, GetFormatSettings());
    if (read)
        date = *read;
    return read.has_value();
}

bool TryStrToTime(const QString& text, QTime& time)
{
    const auto read = readTimeText(text, GetFormatSettings());
    if (read)
        time = *read;
    return read.has_value();
}

// Kind 1 compares as dates, 2 as times, 3 as integers and 4 as numbers; other kinds go straight to
// genericCompare. When either side cannot be read as the kind asks, both go there too, so result
// is set in each case.
void CompareVariantValues(const QVariant& a, const QVariant& b, int& result, int kind)
{
    switch (kind) {
    case 1:
    case 2: {
        // Fetched once, so that both sides are read with the same settings.
        const TFormatSettings fs = GetFormatSettings();
        const auto x = readDateOrTime(a, kind == 2, fs);
        const auto y = readDateOrTime(b, kind == 2, fs);
        if (x && y) {
            result = compareDoubles(*x, *y);
            return;
        }
        break;
    }
    case 3: {
        const auto x = integerOf(a);
        const auto y = integerOf(b);
        if (x && y) {
            result = sign(*x - *y);
            return;
        }
        break;
    }
    case 4: {
        // A missing number sorts first.
        if (IsFloatVarType(VarTypeOf(a)) && std::isnan(a.toDouble())) {
            result = -1;
            return;
        }
        if (IsFloatVarType(VarTypeOf(b)) && std::isnan(b.toDouble())) {
            result = 1;
            return;
        }
        const auto x = numberOf(a);
        const auto y = numberOf(b);
        if (x && y) {
            result = compareDoubles(*x, *y);
            return;
        }
        break;
    }
    default:
        break;
    }
    result = genericCompare(a, b);
}

} // namespace kivo
