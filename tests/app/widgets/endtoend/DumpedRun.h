#pragma once
// What kivo-dump maps of a run of the generated installation, and the comparison of shown values with it: the
// end-to-end tests hold exports and prints against a reader of the run that is not the window.

#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "tools/harness/ShownNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kivo::test {

// What kivo-dump maps of a run: its test name and the first cycle's values of its first data item by well ("A01").
struct DumpedRun {
    QString TestName;
    QHash<QString, double> Values;
};

inline DumpedRun DumpRun(const QString& root, int run)
{
    DumpedRun dumped;
    QProcess dump;
    dump.start(QStringLiteral(KIVO_BINARY_DIR "/bin/kivo-dump"), {root, QString::number(run)});
    if (!dump.waitForFinished(120000) || dump.exitCode() != 0) {
        ADD_FAILURE() << "kivo-dump " << run << ": " << dump.readAllStandardError().toStdString();
        return dumped;
    }
    const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'));
    static const QRegularExpression testName(QStringLiteral("^\\s*SP_TestName .*: \"(.*)\"$"));
    // "  group A01 time T temp X: v1 v2 ...": a well's values of data item 0, cycle by cycle.
    static const QRegularExpression wellValues(QStringLiteral("^  group ([A-Za-z]+\\d+) time \\S+ temp \\S+: (\\S+)"));
    bool inData = false;
    for (const QString& line : lines) {
        if (const auto m = testName.match(line); m.hasMatch() && dumped.TestName.isEmpty())
            dumped.TestName = m.captured(1);
        if (line.startsWith(QLatin1String("data ")))
            inData = line.startsWith(QLatin1String("data 0 "));
        if (const auto m = wellValues.match(line); inData && m.hasMatch())
            dumped.Values.insert(m.captured(1), m.captured(2).toDouble());
    }
    return dumped;
}

// "A" and 1 as the dump names the well.
inline QString WellName(const QString& row, int column)
{
    return row + QStringLiteral("%1").arg(column, 2, 10, QLatin1Char('0'));
}

// Wells compared and the ones that differ, the first few named.
struct Tally {
    int Compared = 0;
    int Wrong = 0;
    QStringList First;
    void Add(const QString& well, bool right, const QString& shown, double mapped)
    {
        ++Compared;
        if (right)
            return;
        if (++Wrong <= 3)
            First << QStringLiteral("%1 %2 (mapped %3)").arg(well, shown).arg(mapped, 0, 'f', 4);
    }
    std::string Text() const
    {
        return QStringLiteral("%1 of %2 wells differ: %3").arg(Wrong).arg(Compared).arg(First.join(", ")).toStdString();
    }
};

} // namespace kivo::test
