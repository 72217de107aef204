/*
 * Builds the English texts of the main window from values the caller passes in, and derives a few
 * small values from protocol texts. The functions keep no state, so they can be called in any
 * order and give the same result for the same input. The run caption is put together from the
 * plain window caption, and the last cycle time is parsed from text with a fixed default for input
 * that cannot be used.
 */
#include "app/mainwindow/testruns/TestRunInfoTexts.h"

#include <QStringList>

#include <cmath>

namespace kivo {

QString TTestRunInfoTexts::WindowCaption(const QString& readerDisplayName, int32_t readerNo)
{
    // Reader X with number 2 gives "X (2) - KIVO  ZEP NORIMAT"; number 1 leaves the brackets out.
    QString caption = readerDisplayName;
    if (readerNo > 1)
        caption += QStringLiteral(" (") + QString::number(readerNo) + QLatin1Char(')');
    return caption + QStringLiteral(" - KIVO  ZEP NORIMAT");
}

QString TTestRunInfoTexts::RunWindowCaption(
    const QString& testName, int32_t testRunNo, const QString& readerDisplayName, int32_t readerNo)
{
    return testName + QStringLiteral(" (") + QString::number(testRunNo) + QStringLiteral(") - ")
        + WindowCaption(readerDisplayName, readerNo);
}

QString TTestRunInfoTexts::ReaderPanel(const QString& readerDisplayName)
{
    return QStringLiteral("Selected reader: ") + readerDisplayName;
}

QString TTestRunInfoTexts::UserPanel(const QString& userName, const QString& dataPath, bool executeOnly)
{
    QString text = QStringLiteral("User: ") + userName + QStringLiteral("  (data path: ") + dataPath + QLatin1Char(')');
    if (executeOnly)
        text += QStringLiteral("   -   limited rights: READ ONLY!");
    return text;
}

QString TTestRunInfoTexts::LimitedRightsCaption()
{
    return QStringLiteral("Limited rights: read only");
}

QString TTestRunInfoTexts::LimitedRightsNotice(const QString& userName, bool fromLogin)
{
    const QString why = fromLogin
        ? QStringLiteral("The user store does not allow user %1 to manage settings, so KIVO runs with limited "
                         "rights (read only).")
        : QStringLiteral("User %1 was taken over from the reader software without a login, so KIVO runs with "
                         "limited rights (read only).");
    // The name is filled into the reason first and the common part is appended afterwards, so only
    // the reason needs a placeholder.
    return why.arg(userName)
        + QStringLiteral("\rYou can open, evaluate, print and export test runs, but changed settings and "
                         "calculations are not saved, and templates and layouts cannot be managed.\rTo work with "
                         "full rights, choose Change User and log in as a user who may manage settings.");
}

QString TTestRunInfoTexts::LimitedRightsHint()
{
    return QStringLiteral("Not available with limited rights (read only): choose Change User and log in as a user "
                          "who may manage settings.");
}

QString TTestRunInfoTexts::NotSavedCaption()
{
    return QStringLiteral("Changes not saved");
}

QString TTestRunInfoTexts::NotSavedNotice(const QString& userName, const QList<int32_t>& testRunNos)
{
    QStringList numbers;
    for (int32_t number : testRunNos)
        numbers << QString::number(number);
    // The three values go in with a single arg call, so a user name that itself contains %1 or %2
    // is not expanded again. Runs 12 and 15 give "test runs no. 12, 15"; a single number drops the
    // plural s.
    return QStringLiteral("The changes to test run%1 no. %2 were not saved: user %3 has limited rights (read only).")
        .arg(testRunNos.size() > 1 ? QStringLiteral("s") : QString(), numbers.join(QStringLiteral(", ")), userName);
}

QString TTestRunInfoTexts::TestNameLine(const QString& testName, const QString& templateName)
{
    QString text = QStringLiteral("Test Name: ") + testName;
    if (!templateName.isEmpty())
        text += QStringLiteral(" (based on Template: ") + templateName + QLatin1Char(')');
    return text;
}

QString TTestRunInfoTexts::DateTimeLine(const QString& date, const QString& time)
{
    return QStringLiteral("Date: ") + date + QStringLiteral("  Time: ") + time;
}

QString TTestRunInfoTexts::PlateExportName(
    const QString& testName, const QString& channel, const QString& date, const QString& time, const QString& measDbNr)
{
    QString name = QStringLiteral("Test run: ") + testName;
    if (!channel.isEmpty())
        name += QLatin1Char(' ') + channel;
    return name + QLatin1Char(' ') + date + QLatin1Char(' ') + time + QLatin1Char(' ') + measDbNr
        + QStringLiteral(".dbf");
}

QString TTestRunInfoTexts::CycleWord(const QString& kineticTimeText)
{
    // Upper-casing makes the match independent of case; an empty text has no match and gives
    // Cycle.
    return kineticTimeText.toUpper().contains(QLatin1String("INTERVAL")) ? QStringLiteral("Interval")
                                                                         : QStringLiteral("Cycle");
}

int32_t TTestRunInfoTexts::KineticTime(bool isKinetic, const QString& lastCycleTime)
{
    constexpr int32_t NoTime = 5;
    if (!isKinetic)
        return NoTime;
    bool ok = false;
    const double time = lastCycleTime.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(time) || std::abs(time) > 2e9)
        return NoTime;
    // Halves round away from zero, so "12.500" becomes 13.
    return int32_t(std::lround(time));
}

bool TTestRunInfoTexts::ShowManipulated(const QString& modifState, bool markedRun)
{
    return modifState == QLatin1String("X") || markedRun;
}

} // namespace kivo
