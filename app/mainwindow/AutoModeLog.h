#pragma once
// The automatic mode's log file: one line per step of the unattended work, "<short date>; <long time>: <text>" in
// the system's formats. It is deleted when the mode starts; each line is appended on its own, so a failing write
// or a crash keeps every line written before.

#include <QString>

namespace kivo {

class TAutoModeLog {
public:
    // The log in that native file; empty: the user's application folder's Log\AutoModeLog.txt.
    explicit TAutoModeLog(QString nativeFile = QString());

    // WinUserAppDir + "Log\AutoModeLog.txt", native.
    static QString DefaultFile();
    QString NativeFile() const { return m_file; }
    bool Exists() const;

    void Delete();
    // False when the line could not be written; the failure goes to the error manager, unshown.
    bool Add(const QString& text);
    // The line as written, without its line end.
    static QString Line(const QString& text);

private:
    QString m_file;
};

} // namespace kivo
