#pragma once
// The program's positional parameters, read from what the installation root option and the application object
// leave of the command line (the program's path first). They are counted, never parsed as options: a test-run
// number "-1" is a parameter like any other.
//
//   none or two parameters        the reader selection decides the reader
//   "DEBUG" alone (exact)         no test-run monitor; the reader selection decides
//   one other parameter           the reader short id
//   three                         reader short id, user name, user path
//   four or more                  as three, then the test run; the rest is ignored

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kivo {

// The automatic mode's test-run parameter.
inline constexpr int32_t AutomaticModeTestRun = -3;

struct TStartValues {
    QString StartReaderId;
    QString StartUserName; // upper case
    QString StartUserPath;
    QString StartTestRunText;
    int32_t StartTestRunNo = 0;
    bool DebugMode = false;
    bool AutomaticMode = false;

    friend bool operator==(const TStartValues&, const TStartValues&) = default;
};

// What the options ask for before anything starts: the usage, or a clear refusal of an option nobody knows.
enum class TOptionRequest { Run, Help, Error };
struct TOptionCheck {
    TOptionRequest Request = TOptionRequest::Run;
    QString Text; // the usage (Help) or the error with a hint (Error)
};

class TCommandLine {
public:
    // Looks at the raw arguments (the program's path first) before the application object takes its own: "--help"
    // and "-h" ask for the usage; "--root" and the options of the Qt platform pass; any other word starting with
    // "--" is an error. Positional parameters are never options: "-3" is a test-run number.
    static TOptionCheck CheckOptions(const QStringList& arguments);
    static QString Usage(const QString& programName);

    static TStartValues Parse(const QStringList& arguments);
    // Parses and writes the start values into the program state and the start flags (core/GlobalPaths.h).
    static TStartValues Read(const QStringList& arguments);
};

} // namespace kivo
