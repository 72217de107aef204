#include "tools/harness/StartedInstallation.h"

#include "core/GlobalPaths.h"
#include "core/ProgramState.h"
#include "core/errors/Termination.h"
#include "core/settings/ProgramOptions.h"
#include "data/testruns/TestRun.h"
#include "data/testruns/ViewNames.h"
#include "engine/EngineState.h"
#include "engine/ProcessManager.h"
#include "platform/InstallationRoot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kivo::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The process's start state: what an earlier program of the process left behind (paths, export folder, the
// current run's flags) is not what a started program finds.
void resetStartState()
{
    ResetProgramState();
    // A program starts with the default options until its user's are read: a test's menu style or number format
    // must not reach the next test's program.
    ResetProgramOptions();
    ResetGlobalPaths();
    ReaderDisplayName.clear();
    SetCurrentMapVersion(QString());
    ResetApplicationTerminating();
    InstallationRoot().clear();
}

} // namespace

StartedInstallation::StartedInstallation()
    : StartedInstallation(QString())
{ }

StartedInstallation::StartedInstallation(const QString& root)
    : m_root(root)
    , m_sequence(std::make_unique<TStartupSequence>(Windows, ManualLockTimers(&m_timers)))
{
    resetStartState();
    m_valid = root.isEmpty() ? CopyGeneratedInstallation(m_dir.Path()) : QDir(root).exists();
    // The instances' runtime folder is the object's own, also for an installation started again.
    const QString runtime = m_dir.FilePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_runtime.emplace("KIVO_RUNTIME_DIR", QFile::encodeName(runtime));
}

StartedInstallation::~StartedInstallation()
{
    m_sequence->Finish();
    resetStartState();
}

void StartedInstallation::SetIniValue(const QString& section, const QString& key, const QString& value)
{
    const QString path = Native(QStringLiteral("Program/KIVO.INI"));
    QString ini = QString::fromLatin1(readAll(path));
    const QRegularExpression line(QStringLiteral("(\\[%1\\][^\\[]*?\\r\\n)%2=[^\\r\\n]*")
                                      .arg(QRegularExpression::escape(section), QRegularExpression::escape(key)));
    if (ini.contains(line))
        ini.replace(line, QStringLiteral("\\1") + key + QLatin1Char('=') + value);
    else
        ini += QLatin1Char('[') + section + QStringLiteral("]\r\n") + key + QLatin1Char('=') + value
            + QStringLiteral("\r\n");
    writeAll(path, ini.toLatin1());
}

void StartedInstallation::SetReaderRegistryValue(const QString& name, const QByteArray& jsonValue)
{
    const QString path = Native(QStringLiteral("registry.json"));
    QByteArray json = readAll(path);
    const QByteArray value = '"' + name.toLatin1() + "\": ";
    const qsizetype at = json.indexOf(value);
    if (at < 0) {
        // A new value goes first into the reader's key.
        const QByteArray key = "\\\\ControlApp\": {";
        const qsizetype keyAt = json.indexOf(key);
        if (keyAt >= 0)
            json.insert(keyAt + key.size(), ' ' + value + jsonValue + ',');
    } else {
        qsizetype end = json.indexOf(',', at);
        const qsizetype brace = json.indexOf('}', at);
        if (end < 0 || (brace >= 0 && brace < end))
            end = brace;
        json.replace(at + value.size(), end - at - value.size(), jsonValue);
    }
    writeAll(path, json);
}

bool StartedInstallation::Start(const QStringList& parameters)
{
    return m_sequence->Start(QStringList {QStringLiteral("kivo"), QStringLiteral("--root"), Root()} + parameters);
}

bool StartProgram(StartedInstallation& program, bool loggedIn)
{
    if (loggedIn) {
        program.SetReaderRegistryValue("USER", "\"Nobody2\"");
        program.Credentials.EnqueueCredentials("Operator1", StartedInstallation::Operator1Password);
    }
    return program.Start() && GetEngineProcessManager() && GetTestRunManager();
}

} // namespace kivo::test
