#pragma once
// Starting other programs. Program and arguments always travel apart: nothing here parses a command line, so a
// file name with blanks or quotes cannot turn into a second argument.

#include <QString>
#include <QStringList>

class QProcess;

namespace kivo {

// The error numbers by which callers choose their messages (the values Windows uses for them).
enum TStartError : int {
    seNone = 0,
    seFileNotFound = 2,
    sePathNotFound = 3,
    seAccessDenied = 5,
    seNotEnoughMemory = 8,
    seBadFormat = 193,
    seInvalidDirectory = 267,
    seOther = 1,
};

struct TProgramStart {
    QString Program; // a native path, or a bare name searched in PATH
    QStringList Arguments;
    QString WorkingFolder; // native; empty: the current folder
};

// The executable a start would run; empty when none is found.
QString ResolveProgram(const QString& program);

// Starts the program in the given process object (which the caller waits on). False with the error number and a
// text when the program or the working folder is unusable or the start fails.
bool StartProgram(
    QProcess& process, const TProgramStart& start, int* errorCode = nullptr, QString* errorText = nullptr);
// Starts the program on its own; the caller does not wait for it.
bool StartProgramDetached(
    const TProgramStart& start, qint64* pid = nullptr, int* errorCode = nullptr, QString* errorText = nullptr);

// Opens a native file, folder or a URL with the user's preferred application (the desktop's opener).
bool ShellOpen(const QString& target, QString* errorText = nullptr);

} // namespace kivo
