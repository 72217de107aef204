#pragma once
// The texts the main window shows about the program and the current test run: caption, status panels, the
// information labels and the values derived from the protocol on open.

#include <QList>
#include <QString>

#include <cstdint>

namespace kivo {

struct TTestRunInfoTexts {
    // "reader (number) - KIVO  ZEP NORIMAT"; the number only above 1.
    static QString WindowCaption(const QString& readerDisplayName, int32_t readerNo);
    // With a current run: "test name (number) - " before that caption, as the list of last opened runs names it.
    static QString RunWindowCaption(
        const QString& testName, int32_t testRunNo, const QString& readerDisplayName, int32_t readerNo);
    static QString ReaderPanel(const QString& readerDisplayName);
    static QString UserPanel(const QString& userName, const QString& dataPath, bool executeOnly);
    // What a user with limited rights is told once: why the rights are limited and what is not kept.
    static QString LimitedRightsCaption();
    static QString LimitedRightsNotice(const QString& userName, bool fromLogin);
    // The tooltip of a command greyed for those rights.
    static QString LimitedRightsHint();
    // Changes of these runs were dropped on closing since the user may not save them.
    static QString NotSavedCaption();
    static QString NotSavedNotice(const QString& userName, const QList<int32_t>& testRunNos);
    static QString TestNameLine(const QString& testName, const QString& templateName);
    static QString DateTimeLine(const QString& date, const QString& time);
    // channel: empty when the run has one.
    static QString PlateExportName(const QString& testName, const QString& channel, const QString& date,
        const QString& time, const QString& measDbNr);
    // "Interval" when the kinetic time text says so, else "Cycle".
    static QString CycleWord(const QString& kineticTimeText);
    // The time of the last cycle, rounded; 5 when not kinetic or when the time is missing or no number.
    static int32_t KineticTime(bool isKinetic, const QString& lastCycleTime);
    // The "manipulated" label: the stored modified state, or a run marked by the integrity check.
    static bool ShowManipulated(const QString& modifState, bool markedRun);
};

} // namespace kivo
