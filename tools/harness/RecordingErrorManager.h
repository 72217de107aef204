#pragma once
// An error manager for tests: records every report instead of showing or logging it.

#include "core/errors/HandledException.h"

#include <QString>

#include <mutex>
#include <vector>

namespace kivo::test {

class RecordingErrorManager : public IErrorManager {
public:
    struct Entry {
        QString Sender;
        bool Handled = false; // an EHandledException
        QString ClassName;
        QString Message;
        QString Kind;
        QString UserText;
        QString MethodName;
        bool Show = false;
    };

    void HandleError(const QString& senderName, const std::exception& e) override;

    std::vector<Entry> Entries() const;
    int Count() const;
    Entry Last() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Installs a recording error manager for one scope (a test) and restores the previous one.
class ScopedRecordingErrors : public RecordingErrorManager {
private:
    TScopedInstall<IErrorManager> m_install {ErrorManagerInstance(), this};
};

} // namespace kivo::test
