/*
 * Runs external programs while this one keeps processing events, and offers small desktop services
 * besides: registered messages, well-name arithmetic, free space, beep, help and text editing.
 * ExecuteProgram puts each started process on one shared list and waits in a local event loop;
 * CloseRunningPrograms empties that list, which ends those waits. EditTextFile goes through
 * ExecuteProgram when an editor is configured and compares file times afterwards; otherwise it
 * hands the file to the desktop and leaves later changes to a file watcher. The list, the handlers
 * and the watcher are unguarded statics, so calls must stay on one thread.
 */
#include "core/ProgramServices.h"

#include "core/GlobalPaths.h"
#include "core/StringUtils.h"
#include "core/boxes/MessageBoxes.h"
#include "core/boxes/UserMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QProcess>
#include <QStorageInfo>
#include <QUrl>

#include <map>
#include <memory>
#include <vector>

namespace kivo {

namespace {

// One program that ExecuteProgram waits for. The shared pointer keeps the process object alive
// until both the waiting call and CloseRunningPrograms have let go of it. The guarded loop pointer
// turns null when the waiting call returns, so that a destroyed loop is not told to quit.
struct TRunningProcContainer {
    std::shared_ptr<QProcess> Process;
    QString Title;
    QPointer<QEventLoop> Loop;
};

std::vector<TRunningProcContainer>& runningPrograms()
{
    static std::vector<TRunningProcContainer> list;
    return list;
}

// Being listed is what lets a wait go on: ExecuteProgram leaves its loop once its process is gone
// from here.
bool isListed(const QProcess* process)
{
    for (const TRunningProcContainer& c : runningPrograms())
        if (c.Process.get() == process)
            return true;
    return false;
}

// Does nothing when the process is no longer listed, as after CloseRunningPrograms has swapped the
// list away.
void unlist(const QProcess* process)
{
    auto& list = runningPrograms();
    std::erase_if(list, [&](const TRunningProcContainer& c) { return c.Process.get() == process; });
}

std::function<void()>& beepHandler()
{
    static std::function<void()> handler;
    return handler;
}

TDesktopOpener& desktopOpener()
{
    static TDesktopOpener opener;
    return opener;
}

} // namespace

// Calling the getters is enough, since each registers its name on its first call and keeps the id
// in a static.
void RegisterProgramMessages()
{
    BringToFrontMessage();
    DelObjMessage();
    LoadTRMessage();
}

TMessageId BringToFrontMessage()
{
    static const TMessageId id = RegisterWindowMessage(QStringLiteral("ZEPM_BringToFront"));
    return id;
}

TMessageId DelObjMessage()
{
    static const TMessageId id = RegisterWindowMessage(QStringLiteral("ZEPM_DelObj"));
    return id;
}

TMessageId LoadTRMessage()
{
    static const TMessageId id = RegisterWindowMessage(QStringLiteral("ZEPM_LoadTR"));
    return id;
}

// A count that is no standard plate leaves 0 rows and 0 columns, and WellOrderKey then no longer
// tells rows apart.
void TLayoutCalculator::SetWellCount(int32_t wellCount)
{
    m_wellCount = wellCount;
    PlateGeometry(wellCount, m_rows, m_columns);
}

int32_t TLayoutCalculator::RowOfWell(const QString& wellName)
{
    if (wellName.isEmpty())
        return 0;
    const char16_t c = wellName[0].unicode();
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 1;
    // Lower case carries on after Z: "a" gives 27 and "f" gives 32, the last row of a 1536-well
    // plate.
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 27;
    return 0;
}

int32_t TLayoutCalculator::ColumnOfWell(const QString& wellName, bool* ok)
{
    int column = 0;
    // The length test keeps a lone letter such as "A" from being converted; the converted number
    // is used only when this holds.
    const bool valid = wellName.size() > 1 && TryStrToInt(wellName.mid(1), column);
    if (ok)
        *ok = valid;
    return valid ? column : 0;
}

int32_t TLayoutCalculator::WellOrderKey(const QString& wellName, bool* ok) const
{
    // Keys ascend along a row and then to the next one: with 12 columns A12 gives 12 + 12 = 24 and
    // B1 gives 24 + 1 = 25. An invalid column adds 0, so callers that care must look at ok.
    return RowOfWell(wellName) * m_columns + ColumnOfWell(wellName, ok);
}

// The numbers are Windows system error codes. One without a text of its own is shown as a number,
// so 7 ends in "Error: 7."
QString ExecuteProgramErrorText(int errorCode, const QString& programName)
{
    QString text;
    switch (errorCode) {
    case 2:
        text = QStringLiteral("The specified file could not be found.");
        break;
    case 3:
        text = QStringLiteral("The specified path could not be found.");
        break;
    case 4:
        text = QStringLiteral("Too many open files.");
        break;
    case 5:
        text = QStringLiteral("Access denied.");
        break;
    case 6:
        text = QStringLiteral("Invalid handle.");
        break;
    case 8:
        text = QStringLiteral("Not enough memory to process this command.");
        break;
    case 193:
        text = programName + QStringLiteral(" is not a valid Windows application.");
        break;
    case 267:
        text = QStringLiteral("Invalid directory.");
        break;
    default:
        text = QStringLiteral("Error: ") + QString::number(errorCode) + QLatin1Char('.');
        break;
    }
    return QStringLiteral("Function to execute an external program failed:\r\n") + text;
}

int ExecuteProgram(const QString& title, const TProgramStart& start, QString& errorText)
{
    errorText.clear();
    TProgramStart s = start;
    // Only a program given with a slash has a folder to derive; a bare name leaves the working
    // folder empty.
    if (s.WorkingFolder.isEmpty() && s.Program.contains(QLatin1Char('/'))) {
        const QFileInfo folder(QFileInfo(s.Program).absolutePath());
        if (folder.isDir())
            s.WorkingFolder = folder.absoluteFilePath();
    }

    auto process = std::make_shared<QProcess>();
    // The program's output goes straight to this program's own output, so no pipe has to be read
    // while waiting.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    int code = 0;
    QString reason;
    if (!StartProgram(*process, s, &code, &reason)) {
        // A failed start that brings no number must not be returned as the number for no error,
        // which callers take for success.
        if (code == seNone)
            code = seOther;
        errorText = ExecuteProgramErrorText(code, s.Program);
        qWarning().noquote() << "ExecuteProgram:" << s.Program << "-" << reason;
        return code;
    }

    QEventLoop loop;
    runningPrograms().push_back({process, title, &loop});
    // The loop is the receiver, so the connection ends with it when this function returns, even if
    // the process object lives on in CloseRunningPrograms.
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop ends when the program ends or when CloseRunningPrograms took it off the list.
    while (process->state() != QProcess::NotRunning && isListed(process.get()))
        loop.exec();
    unlist(process.get());
    // Tells only that the program was started and the wait is over; its exit code is not looked
    // at.
    return 0;
}

QStringList RunningProgramTitles()
{
    QStringList titles;
    for (const TRunningProcContainer& c : runningPrograms())
        titles << c.Title;
    return titles;
}

bool CloseRunningPrograms(bool ask)
{
    auto& list = runningPrograms();
    if (list.empty())
        return true;
    if (ask) {
        const QChar cr(13);
        QString text;
        QStringList buttons;
        if (list.size() == 1) {
            text = QStringLiteral("The window   ") + list.front().Title + QStringLiteral("  is still open!") + cr
                + QStringLiteral("Attention: unsaved changes in the window will be lost") + cr
                + QStringLiteral("if you close the window now!");
            buttons = {QStringLiteral("Close"), QStringLiteral("Cancel")};
        } else {
            text = QStringLiteral("The following windows are still open: ");
            for (const TRunningProcContainer& c : list)
                text += cr + QStringLiteral(" > ") + c.Title;
            text += cr + QStringLiteral("Attention: unsaved changes in the windows will be lost") + cr
                + QStringLiteral("if you close the windows now!");
            buttons = {QStringLiteral("Close All"), QStringLiteral("Cancel")};
        }
        // Answer 1 is the first button; any other answer returns before a program is touched.
        if (AskChoice(text, QStringLiteral("Closing"), buttons) != 1)
            return false;
    }
    // Taken off the list first, so that the waits of ExecuteProgram end whatever the program does.
    std::vector<TRunningProcContainer> closing;
    closing.swap(list);
    for (TRunningProcContainer& c : closing) {
        if (c.Process->state() != QProcess::NotRunning) {
            c.Process->terminate();
            // Blocks for up to 2 seconds after the polite request and up to 2 more after the kill,
            // so three programs that do not react can hold the main thread for 12 seconds.
            if (!c.Process->waitForFinished(2000)) {
                c.Process->kill();
                c.Process->waitForFinished(2000);
            }
        }
        // The finished signal may have quit the loop already, and quitting again does no harm. A
        // program that outlives even the kill still has its wait ended this way.
        if (c.Loop)
            c.Loop->quit();
    }
    // Handles what has queued up meanwhile. If that starts another program, it is on the list
    // again and the answer is false.
    QCoreApplication::processEvents();
    return runningPrograms().empty();
}

quint64 CappedFreeDiskSpace(const QString& nativePath, bool* ok)
{
    const QStorageInfo info(nativePath);
    // Qt gives -1 when the space is unknown; turned into an unsigned number it would pass for a
    // huge disk and be capped instead of reported as a failure.
    const bool valid = info.isValid() && info.isReady() && info.bytesAvailable() >= 0;
    if (ok)
        *ok = valid;
    return valid ? CapFreeSpace(quint64(info.bytesAvailable())) : 0;
}

void SetBeepHandler(std::function<void()> handler)
{
    beepHandler() = std::move(handler);
}

void Beep()
{
    if (beepHandler())
        beepHandler()();
}

void SetDesktopOpener(TDesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}

bool OpenWithDesktop(const QString& nativePath, QString* errorText)
{
    if (desktopOpener())
        return desktopOpener()(nativePath, errorText);
    return ShellOpen(nativePath, errorText);
}

bool ShowHelpTopic(int helpContext)
{
    const QString file = GetHelpFileName();
    const QString native = NativePath(file);
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        // Said in the folder the user can look into, not in the program's own path form.
        const QString name = file.section(QLatin1Char('\\'), -1);
        // Without a native form the folder is cut from the program's own path, as the text before
        // its last backslash.
        const QString folder
            = native.isEmpty() ? file.section(QLatin1Char('\\'), 0, -2) : QFileInfo(native).absolutePath();
        Inform(QStringLiteral("The help is not installed: %1 was not found in %2.")
                   .arg(name, QDir::toNativeSeparators(folder)),
            QStringLiteral("Help"));
        return false;
    }
    // An HTML help file is opened at the topic's anchor; other files open at their start.
    QString target = native;
    const QString suffix = QFileInfo(native).suffix().toLower();
    // Context 120 gives a file URL ending in #120; a negative context opens the page without an
    // anchor.
    if (helpContext >= 0 && (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))) {
        QUrl url = QUrl::fromLocalFile(native);
        url.setFragment(QString::number(helpContext));
        target = url.toString();
    }
    QString error;
    if (!ShellOpen(target, &error)) {
        Warn(QStringLiteral("The help file ") + file + QStringLiteral(" could not be opened: ") + error,
            QStringLiteral("Help"));
        return false;
    }
    return true;
}

namespace {

// Falls back to the present time when the file has none to give, so two such answers usually
// differ and count as a change.
QDateTime modificationTime(const QString& native)
{
    const QDateTime t = QFileInfo(native).lastModified();
    return t.isValid() ? t : QDateTime::currentDateTime();
}

// Both ways of noticing an edit end here, the watcher and the waiting EditTextFile. The file name
// is the program's own path form, the one LoadIniFile is given, not the native one.
void reportChanged(const QString& fileName, const QString& title)
{
    Inform(title + QStringLiteral(" changed! Most settings need a restart to affect!"),
        QStringLiteral("Show ") + title + QLatin1Char('!'));
    LoadIniFile(fileName);
}

// Files opened through the desktop's opener: the program cannot wait for that editor, so it reads the file
// again when it is saved.
class TEditWatcher : public QObject {
public:
    static TEditWatcher* Instance()
    {
        // The application object owns the watcher. The guarded pointer turns null when it is
        // destroyed, and the next call then creates a new one.
        static QPointer<TEditWatcher> watcher;
        if (!watcher)
            watcher = new TEditWatcher(QCoreApplication::instance());
        return watcher;
    }

    void Watch(const QString& native, const QString& fileName, const QString& title)
    {
        // The time taken here is what later saves are compared with. Opening the same file again
        // replaces its entry, so one save is not reported twice.
        m_files[native] = {fileName, title, modificationTime(native)};
        if (!m_watcher.files().contains(native))
            m_watcher.addPath(native);
    }

private:
    struct TEntry {
        QString FileName;
        QString Title;
        QDateTime Time;
    };

    explicit TEditWatcher(QObject* parent)
        : QObject(parent)
    {
        connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &TEditWatcher::Changed);
    }

    void Changed(const QString& native)
    {
        auto it = m_files.find(native);
        if (it == m_files.end())
            return;
        // A removed file is no edit (its folder went away): forget it.
        if (!QFileInfo::exists(native)) {
            m_files.erase(it);
            return;
        }
        // Editors that save by replacing the file take it off the watch list.
        if (!m_watcher.files().contains(native))
            m_watcher.addPath(native);
        const QDateTime now = modificationTime(native);
        // One save can raise several signals; those that find the time unchanged are dropped here.
        if (now == it->second.Time)
            return;
        // Stored before the report, so that a signal arriving while the report is shown does not
        // announce the same save again.
        it->second.Time = now;
        // A copy, because the map entry may be erased or replaced before the report has finished
        // with its texts.
        const TEntry entry = it->second;
        reportChanged(entry.FileName, entry.Title);
    }

    QFileSystemWatcher m_watcher;
    std::map<QString, TEntry> m_files;
};

} // namespace

void EditTextFile(const QString& fileName, const QString& title, bool reload)
{
    const QString native = NativePath(fileName);
    if (native.isEmpty() || !QFileInfo(native).isFile()) {
        Inform(title + QLatin1Char(' ') + fileName + QStringLiteral(" not found"), QStringLiteral("Error"));
        Beep();
        return;
    }
    // Taken before the editor starts, to tell at the end whether the file was saved meanwhile.
    const QDateTime before = modificationTime(native);
    const QString caption = QStringLiteral("Show ") + title + QLatin1Char('!');

    QString editor = ReadIniString(QStringLiteral("AppPath"), QStringLiteral("Editor"), QString()).trimmed();
    if (editor.isEmpty())
        editor = qEnvironmentVariable("VISUAL").trimmed();
    if (editor.isEmpty()) {
        QString error;
        if (!ShellOpen(native, &error)) {
            Stop(error, caption);
            Beep();
            return;
        }
        if (reload)
            TEditWatcher::Instance()->Watch(native, fileName, title);
        return;
    }

    // The editor setting may carry its own options; the file always travels as one argument of its own.
    QStringList words = QProcess::splitCommand(editor);
    TProgramStart start;
    // A setting of "edit -n" gives the program "edit" with the arguments "-n" and the file. A
    // program path with spaces must stand in double quotes in the setting, or it is split as well.
    start.Program = words.isEmpty() ? editor : words.takeFirst();
    start.Arguments = words;
    start.Arguments << native;
    const QString programDir = NativePath(MainDir);
    // Set here because ExecuteProgram would otherwise take the editor's own folder when the editor
    // is given with a path.
    if (!programDir.isEmpty() && QFileInfo(programDir).isDir())
        start.WorkingFolder = programDir;

    // Events are processed while the editor is open, so other code can run and see this flag. Both
    // ways out clear it, and the successful one does so before the file is read again.
    IniEditing = true;
    QString error;
    if (ExecuteProgram(title + QStringLiteral(" Editor"), start, error) != 0) {
        Stop(error, caption);
        Beep();
        IniEditing = false;
        return;
    }
    IniEditing = false;
    if (reload && modificationTime(native) != before)
        reportChanged(fileName, title);
}

void EditIniFile()
{
    EditTextFile(MainDir + QStringLiteral("KIVO.INI"), QStringLiteral("Inifile"), true);
}

} // namespace kivo
