#pragma once
// Services that several windows need and that talk to the system: starting an external program and waiting for it
// while the program stays responsive, the list of such programs and their closing when the main window closes,
// the program's registered messages, the cap on the free disk space the database engine is shown, the beep, the
// help file and the editing of text files such as KIVO.INI. Main thread only.

#include "core/PlateGeometry.h"
#include "platform/Processes.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace kivo {

// The registered messages "ZEPM_BringToFront", "ZEPM_DelObj" and "ZEPM_LoadTR"; registered on first use.
void RegisterProgramMessages();
TMessageId BringToFrontMessage();
TMessageId DelObjMessage();
TMessageId LoadTRMessage();

// Starts the program (program and arguments apart) and waits until it ends, processing events meanwhile; the
// program is listed under the title until then. 0 on success, otherwise the error number with errorText filled.
// A program closed by CloseRunningPrograms ends the wait. Without a working folder the program's own folder is
// used when it is given with a path.
int ExecuteProgram(const QString& title, const TProgramStart& start, QString& errorText);
// The titles of the programs that ExecuteProgram is waiting for, in the order they were started.
QStringList RunningProgramTitles();
// True when no listed program remains open. With ask and listed programs, the user is asked first ("Closing");
// a refusal returns false and closes nothing.
bool CloseRunningPrograms(bool ask);
// "Function to execute an external program failed:", CR, LF and the text of the error number.
QString ExecuteProgramErrorText(int errorCode, const QString& programName);

// Well-name arithmetic on a plate of the standard well counts.
class TLayoutCalculator {
public:
    explicit TLayoutCalculator(int32_t wellCount = 0) { SetWellCount(wellCount); }
    void SetWellCount(int32_t wellCount);
    int32_t WellCount() const { return m_wellCount; }
    int32_t Rows() const { return m_rows; }
    int32_t Columns() const { return m_columns; }

    // The row of the name's first letter: "A" to "Z" give 1 to 26, "a" onwards 27 onwards; 0 for anything else.
    static int32_t RowOfWell(const QString& wellName);
    // The text after the first character as an integer; 0 with ok false when it is none.
    static int32_t ColumnOfWell(const QString& wellName, bool* ok = nullptr);
    // Row x columns + column: on a 96-well plate A1 gives 13 and H12 gives 108.
    int32_t WellOrderKey(const QString& wellName, bool* ok = nullptr) const;

private:
    int32_t m_wellCount = 0;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
};

// Free disk space as the database engine is shown it: never more than 4 GiB - 1.
inline constexpr quint64 MaxReportedFreeSpace = 4294967295ull;
constexpr quint64 CapFreeSpace(quint64 bytes)
{
    return bytes < MaxReportedFreeSpace ? bytes : MaxReportedFreeSpace;
}
// The capped space available to this user on the file system of the native path; ok false (and 0) when the
// system cannot tell.
quint64 CappedFreeDiskSpace(const QString& nativePath, bool* ok = nullptr);

// The system beep; the widgets install the real one, headless runs stay silent.
void SetBeepHandler(std::function<void()> handler);
void Beep();

// Opens a native file with the desktop's opener (a written workbook, a report). The program's opener is ShellOpen;
// tests set one that records. False with *errorText when the file cannot be opened.
using TDesktopOpener = std::function<bool(const QString& nativePath, QString* errorText)>;
// An empty opener puts ShellOpen back.
void SetDesktopOpener(TDesktopOpener opener);
bool OpenWithDesktop(const QString& nativePath, QString* errorText = nullptr);

// Opens the help file at the context. A missing help file or a failing opener is told in a box; false then.
bool ShowHelpTopic(int helpContext);

// Opens the text file in the editor and waits for it; with reload, KIVO.INI is read again when the file changed.
// The editor is [AppPath] Editor of KIVO.INI, else $VISUAL; without either the desktop's opener shows the file
// and a change of the file is noticed when it is saved.
void EditTextFile(const QString& fileName, const QString& title, bool reload);
// KIVO.INI of the program folder, titled "Inifile".
void EditIniFile();

} // namespace kivo
