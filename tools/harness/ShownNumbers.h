#pragma once
// Whether a number the window shows, prints or exports is the one a reader of the run mapped: the end-to-end tests
// and the walk hold what they read against kivo-dump's values with it.

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

namespace kivo::test {

// A shown number within half a unit of its last digit of the mapped one ("1.479", "451.8E-3", "1", "9.888 ng/ml"),
// with either decimal mark.
inline bool ShowsValue(QString text, double mapped)
{
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    // A concentration shows with its unit.
    if (const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
        blank > 0 && std::none_of(text.begin() + blank, text.end(), [](QChar c) { return c.isDigit(); }))
        text.truncate(blank);
    bool ok = false;
    const double shown = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return false;
    const qsizetype e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
    const int exponent = e < 0 ? 0 : text.mid(e + 1).toInt();
    return std::abs(shown - mapped) <= 0.5 * std::pow(10.0, exponent - decimals) * 1.000001 + 1e-12;
}

} // namespace kivo::test
