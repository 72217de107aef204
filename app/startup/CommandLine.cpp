/*
 * Handles the command line in two passes. CheckOptions scans the raw arguments and decides whether
 * to run, show the usage or refuse an option. Parse then takes the remaining words by count alone,
 * without side effects, and Read copies its result into the program state and the global mode
 * flags. Parse expects the options to be gone already, since it would count them as parameters.
 */
#include "app/startup/CommandLine.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"

#include <QFileInfo>

namespace kivo {

namespace {

// Options the application object takes itself; those of the first list carry a value in the next argument.
const char* const kQtValueOptions[]
    = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
        "session", "style", "stylesheet", "display", "geometry", "name", "title", "visual", "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Expects a word that starts with a dash, as one character is cut off in any case. takesValue is
// written only when the option is known.
bool isQtOption(const QString& word, bool* takesValue)
{
    // One or two dashes are accepted and the name ends at "=". "-style=fusion" gives "style" with
    // its value inline, so the next argument is not skipped; "-style fusion" has it skipped.
    const QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
    const bool inline_ = word.contains(QLatin1Char('='));
    for (const char* option : kQtValueOptions)
        if (name == QLatin1String(option)) {
            *takesValue = !inline_;
            return true;
        }
    for (const char* option : kQtFlagOptions)
        if (name == QLatin1String(option)) {
            *takesValue = false;
            return true;
        }
    return false;
}

} // namespace

QString TCommandLine::Usage(const QString& programName)
{
    const QString name = programName.isEmpty() ? QStringLiteral("kivo") : programName;
    return QStringLiteral("Usage: %1 [--root FOLDER] [DEBUG | READER [USER USERPATH [TESTRUN]]]\n"
                          "\n"
                          "Evaluates the test runs of a microplate reader installation.\n"
                          "\n"
                          "Options:\n"
                          "  --root FOLDER  the installation folder (else the KIVO_ROOT environment variable)\n"
                          "  -h, --help     show this text and exit\n"
                          "\n"
                          "Parameters:\n"
                          "  DEBUG          start without the test-run monitor and without curve fitting\n"
                          "  READER         the reader's short id, its code and number (e.g. QU1); without it a\n"
                          "                 window offers the installed readers\n"
                          "  USER USERPATH  the user and the user's folder, taken without a login\n"
                          "  TESTRUN        the test run to open: its number, -1 the newest, -2 the one opened\n"
                          "                 last, -3 the automatic mode\n")
        .arg(name);
}

TOptionCheck TCommandLine::CheckOptions(const QStringList& arguments)
{
    const QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == QLatin1String("--help") || word == QLatin1String("-h"))
            return {TOptionRequest::Help, Usage(program)};
        if (word == QLatin1String("--root")) {
            // The folder is skipped unseen, so in "--root --help" the second word counts as the
            // folder and no usage is shown. As the last word, "--root" just ends the loop.
            ++i; // its folder; a missing one is reported with the root
            continue;
        }
        if (word.startsWith(QLatin1String("--root=")))
            continue;
        bool takesValue = false;
        // A negative test-run number also starts with a dash: "-3" gives the name "3", which is in
        // neither list, and falls through both checks as a parameter.
        if (word.startsWith(QLatin1Char('-')) && isQtOption(word, &takesValue)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        if (word.startsWith(QLatin1String("--")))
            return {TOptionRequest::Error,
                QStringLiteral("%1: unknown option \"%2\"\nTry \"%1 --help\" for the usage.\n")
                    .arg(program.isEmpty() ? QStringLiteral("kivo") : program, word)};
    }
    return {};
}

TStartValues TCommandLine::Parse(const QStringList& arguments)
{
    TStartValues values;
    // Drops the program's path; an empty list stays empty and ends in case 0.
    const QStringList parameters = arguments.mid(1);
    switch (parameters.size()) {
    case 0:
    // Two parameters are ignored altogether and leave the same defaults as none.
    case 2:
        break;
    case 1:
        if (parameters.first() == QLatin1String("DEBUG"))
            values.DebugMode = true;
        else
            values.StartReaderId = parameters.first();
        break;
    default:
        // "DEBUG" has no special meaning here: with three or more parameters the first is the
        // reader id whatever it says.
        values.StartReaderId = parameters.at(0);
        values.StartUserName = parameters.at(1).toUpper();
        values.StartUserPath = parameters.at(2);
        if (parameters.size() > 3) {
            values.StartTestRunText = parameters.at(3);
            int number = 0;
            // The text is kept even when it is no number, and StartTestRunNo then stays 0. With
            // "QU1 lab1 data -3" the user becomes "LAB1", the number -3, and AutomaticMode is set.
            if (TryStrToInt(values.StartTestRunText, number))
                values.StartTestRunNo = number;
            values.AutomaticMode = values.StartTestRunNo == AutomaticModeTestRun;
        }
        break;
    }
    return values;
}

TStartValues TCommandLine::Read(const QStringList& arguments)
{
    // Each field is written, defaults included, so nothing from an earlier start remains in the
    // state or the flags.
    const TStartValues values = Parse(arguments);
    TProgramState& state = ProgramState();
    state.StartReaderId = values.StartReaderId;
    state.StartUserName = values.StartUserName;
    state.StartUserPath = values.StartUserPath;
    state.StartTestRunText = values.StartTestRunText;
    state.StartTestRunNo = values.StartTestRunNo;
    DebugMode = values.DebugMode;
    AutomaticMode = values.AutomaticMode;
    return values;
}

} // namespace kivo
