#pragma once
// A program started on a copy of the generated reader installation (build/fixtures/base): the start-up sequence
// runs over recording windows and a hand-fired lock timer, with scripted boxes, credentials and file dialogs, a
// recording error manager and a runtime folder of its own (instance mutexes, message sockets). The end of the
// object finishes the program and puts the process's start-up state back.
//
// The installation registers the reader Halvar 1 (HA1) with the user Operator1, whose password is
// Operator1Password; AutoLockInterval is 0 until a test writes another.

#include "app/startup/StartupSequence.h"
#include "core/boxes/ScriptedCredentialsHandler.h"
#include "core/boxes/ScriptedFileDialogHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "tools/harness/RecordingErrorManager.h"
#include "tools/harness/ScopedEnv.h"
#include "tools/harness/StartupFakes.h"
#include "tools/harness/TempDir.h"

#include <QDir>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace kivo::test {

class StartedInstallation {
public:
    static constexpr const char* Operator1Password = "Operator-1";

    // Copies the installation; nothing is started yet.
    StartedInstallation();
    // On an installation already there (a copy a walk started on before, to start it again): nothing is copied,
    // and the folder stays when the object ends.
    explicit StartedInstallation(const QString& root);
    ~StartedInstallation();
    StartedInstallation(const StartedInstallation&) = delete;
    StartedInstallation& operator=(const StartedInstallation&) = delete;

    bool IsValid() const { return m_valid; }
    QString Root() const { return m_root.isEmpty() ? m_dir.Path() : m_root; }
    // The native path of a file below the root ("Program/KIVO.INI").
    QString Native(const QString& relative) const { return QDir(Root()).filePath(relative); }
    // Replaces "key=..." in the [section] of KIVO.INI.
    void SetIniValue(const QString& section, const QString& key, const QString& value);
    // Sets a value of the reader's ControlApp key in registry.json (a JSON literal: "\"Guest1\"", "4").
    void SetReaderRegistryValue(const QString& name, const QByteArray& jsonValue);

    // Runs the start-up with these parameters behind the root option; Start's answer.
    bool Start(const QStringList& parameters = {});
    TStartupSequence& Sequence() { return *m_sequence; }
    // The lock timer the auto-lock made; nullptr before.
    ManualLockTimer* LockTimer() const { return m_timers.empty() ? nullptr : m_timers.back(); }

    RecordingStartupWindows Windows;
    ScopedScriptedMessageBoxes Boxes;
    ScopedScriptedCredentials Credentials;
    ScopedScriptedFileDialogs Files;
    ScopedRecordingErrors Errors;

private:
    TempDir m_dir;
    QString m_root; // an installation not copied here; empty: the copy in m_dir
    bool m_valid = false;
    std::optional<ScopedEnv> m_runtime;
    std::vector<ManualLockTimer*> m_timers;
    std::unique_ptr<TStartupSequence> m_sequence;
};

// Starts the program with Operator1 logged in (full rights) or as the registry user (execute-only); true when the
// engine and the test-run manager are up.
bool StartProgram(StartedInstallation& program, bool loggedIn);

} // namespace kivo::test
