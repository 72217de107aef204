/*
 * Turns a program, its argument list and an optional working folder into a running process, either
 * tied to the caller's QProcess or detached from it. Both start functions first run checkStart,
 * which resolves the program and gives a precise error number for what can be seen beforehand.
 * What fails later is numbered from the wording of QProcess's error text. Errors leave through
 * optional out pointers, and opening a file or URL is itself a detached start.
 */
#include "platform/Processes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kivo {

namespace {

// Returns false in each case, so a check can report and leave in one return statement; either
// pointer may be null.
bool fail(int code, const QString& text, int* errorCode, QString* errorText)
{
    if (errorCode)
        *errorCode = code;
    if (errorText)
        *errorText = text;
    return false;
}

// Checks what can be checked before the start, so the caller gets the precise reason.
bool checkStart(const TProgramStart& start, QString* executable, int* errorCode, QString* errorText)
{
    if (start.Program.isEmpty())
        return fail(seFileNotFound, QStringLiteral("No program given"), errorCode, errorText);
    if (!start.WorkingFolder.isEmpty() && !QFileInfo(start.WorkingFolder).isDir())
        return fail(seInvalidDirectory, QStringLiteral("Working folder %1 does not exist").arg(start.WorkingFolder),
            errorCode, errorText);
    const QString exe = ResolveProgram(start.Program);
    if (exe.isEmpty()) {
        const QFileInfo info(start.Program);
        // With the program /opt/x/run, a missing /opt/x gives sePathNotFound, a run that is a
        // folder or lacks execute permission gives seAccessDenied, and an absent run gives
        // seFileNotFound.
        if (start.Program.contains(QLatin1Char('/')) && !info.absoluteDir().exists())
            return fail(sePathNotFound, QStringLiteral("The folder of %1 does not exist").arg(start.Program), errorCode,
                errorText);
        if (info.exists())
            return fail(seAccessDenied, QStringLiteral("%1 is not an executable file").arg(start.Program), errorCode,
                errorText);
        return fail(seFileNotFound, QStringLiteral("%1 was not found").arg(start.Program), errorCode, errorText);
    }
    *executable = exe;
    return true;
}

int errorOfFailedStart(const QString& text)
{
    if (text.contains(QLatin1String("Exec format"), Qt::CaseInsensitive))
        return seBadFormat;
    if (text.contains(QLatin1String("memory"), Qt::CaseInsensitive))
        return seNotEnoughMemory;
    if (text.contains(QLatin1String("denied"), Qt::CaseInsensitive))
        return seAccessDenied;
    return seOther;
}

} // namespace

QString ResolveProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        // A relative path is made absolute here, against the caller's current folder, so that a
        // different working folder for the new process cannot change which file is meant.
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

bool StartProgram(QProcess& process, const TProgramStart& start, int* errorCode, QString* errorText)
{
    QString exe;
    if (!checkStart(start, &exe, errorCode, errorText))
        return false;
    process.setProgram(exe);
    process.setArguments(start.Arguments);
    if (!start.WorkingFolder.isEmpty())
        process.setWorkingDirectory(start.WorkingFolder);
    process.start();
    // -1 means no timeout: the call blocks until the program runs or the start has failed.
    if (!process.waitForStarted(-1))
        return fail(errorOfFailedStart(process.errorString()), process.errorString(), errorCode, errorText);
    if (errorCode)
        *errorCode = seNone;
    return true;
}

bool StartProgramDetached(const TProgramStart& start, qint64* pid, int* errorCode, QString* errorText)
{
    QString exe;
    if (!checkStart(start, &exe, errorCode, errorText))
        return false;
    // A detached process does not depend on this object, which may go out of scope on return.
    QProcess process;
    process.setProgram(exe);
    process.setArguments(start.Arguments);
    if (!start.WorkingFolder.isEmpty())
        process.setWorkingDirectory(start.WorkingFolder);
    if (!process.startDetached(pid))
        return fail(errorOfFailedStart(process.errorString()), process.errorString(), errorCode, errorText);
    if (errorCode)
        *errorCode = seNone;
    return true;
}

// True means only that the opener was started; whether it could open the target is not known here.
bool ShellOpen(const QString& target, QString* errorText)
{
    if (target.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("Nothing to open");
        return false;
    }
    // "--" is not understood by the opener; a target starting with "-" is made a path instead.
    QString argument = target;
    if (argument.startsWith(QLatin1Char('-')))
        argument.prepend(QStringLiteral("./"));
    return StartProgramDetached({QStringLiteral("xdg-open"), {argument}, QString()}, nullptr, nullptr, errorText);
}

} // namespace kivo
