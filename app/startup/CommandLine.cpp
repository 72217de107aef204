#include "app/startup/CommandLine.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/StringUtils.h"

namespace kivo {

TStartValues TCommandLine::Parse(const QStringList& arguments)
{
    TStartValues values;
    const QStringList parameters = arguments.mid(1);
    switch (parameters.size()) {
    case 0:
    case 2:
        break;
    case 1:
        if (parameters.first() == QLatin1String("DEBUG"))
            values.DebugMode = true;
        else
            values.StartReaderId = parameters.first();
        break;
    default:
        values.StartReaderId = parameters.at(0);
        values.StartUserName = parameters.at(1).toUpper();
        values.StartUserPath = parameters.at(2);
        if (parameters.size() > 3) {
            values.StartTestRunText = parameters.at(3);
            int number = 0;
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
