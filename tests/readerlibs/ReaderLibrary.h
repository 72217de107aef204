#pragma once
// The reader libraries opened from a test installation, with a scripted host: queued file choices and
// credentials, a fixed clock and a record of the library's log lines.

#include "readerlibs/kivo_readerlib.h"

#include <QString>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kivo::dbfio {
class Table;
}

namespace kivo::test {

std::string native(const QString& path);
// Opens a table with the raw layer, lets the caller change it and writes it back.
void editTable(const QString& path, const std::function<void(dbfio::Table&)>& edit);
// The live record of a run; -1 when there is none.
int recordOf(const dbfio::Table& t, int run);

class ScriptedHost {
public:
    ScriptedHost();
    // The next chooseFile answers with this native path; an empty one cancels.
    void Choose(const std::string& path) { m_choices.push_back(path); }
    // The next askCredentials answers with this user and password.
    void Credentials(const std::string& user, const std::string& password)
    {
        m_credentials.push_back({user, password});
    }
    // Without a queued entry askCredentials cancels.
    size_t PendingCredentials() const { return m_credentials.size(); }
    // The titles and presets askCredentials was called with.
    const std::vector<std::string>& CredentialTitles() const { return m_credentialTitles; }
    const KrlHost* Table() const { return &m_table; }
    const std::vector<std::string>& Titles() const { return m_titles; }
    const std::vector<std::string>& Suggested() const { return m_suggested; }
    const std::vector<std::string>& LogLines() const { return m_log; }

    static constexpr int64_t Now = 1709647353; // 2024-03-05 14:02:33 UTC

private:
    static int32_t chooseFile(
        void* ctx, int32_t save, const char* title, const char* suggested, char* path, int32_t cap);
    static int32_t askCredentials(void* ctx, const char* title, const char* presetUser, char* user, int32_t userCap,
        char* password, int32_t pwCap);
    static int64_t now(void*) { return Now; }
    static void log(void* ctx, int32_t level, const char* text);

    KrlHost m_table {};
    std::deque<std::string> m_choices;
    std::deque<std::pair<std::string, std::string>> m_credentials;
    std::vector<std::string> m_titles, m_suggested, m_log, m_credentialTitles;
};

// A library opened with dlopen, with the routines both libraries export.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const QString& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    void* Symbol(const char* name) const;
    std::string LastError() const;

    KrlAbiVersionFn AbiVersion = nullptr;
    KrlSetHostFn SetHost = nullptr;
    KrlLastErrorFn LastErrorFn = nullptr;

protected:
    void* m_handle = nullptr;
};

class ExpImpLibrary : public LoadedLibrary {
public:
    explicit ExpImpLibrary(const QString& path);

    bool IsLoaded() const { return m_handle && CalcHV && CheckHV && ShowExpImp2 && ImportFile; }

    // The out value; a status other than KRL_OK fails the test and answers -100.
    int Calc(const QString& runDir, int runNo) const;
    int Check(const QString& runDir, int runNo) const;
    struct Answer {
        int32_t status = KRL_E_INTERNAL;
        bool aborted = false;
        std::string numberMap;
        std::string error;
    };
    Answer Run(const char* mode, const QString& runDir, const QString& fileName = {}, int32_t mapCap = 4096) const;
    Answer Import(const QString& runDir, const QString& filePath) const;

    KrlCalcHVFn CalcHV = nullptr;
    KrlCheckHVFn CheckHV = nullptr;
    KrlShowExpImp2Fn ShowExpImp2 = nullptr;
    KrlImportFileFn ImportFile = nullptr;
};

class LoginLibrary : public LoadedLibrary {
public:
    explicit LoginLibrary(const QString& path);

    bool IsLoaded() const { return m_handle && ShowLoginKIVO && UserExists && SignDBASE && VerifyDBASESignatures; }

    struct Login {
        int32_t status = KRL_E_INTERNAL;
        bool accepted = false;
        std::string user;
        std::string userPath;
    };
    Login ShowLogin(const QString& userDbDir) const;
    // The result; a status other than KRL_OK answers status - 1000.
    int Sign(const QString& runDir, const QString& userDbDir, int runNo, const char* meaning = "Reviewed") const;
    struct Verification {
        int32_t status = KRL_E_INTERNAL;
        int error = -1;
        std::string text;
    };
    Verification Verify(const QString& runDir, const QString& userDbDir, int runNo) const;

    KrlShowLoginKIVOFn ShowLoginKIVO = nullptr;
    KrlUserExistsFn UserExists = nullptr;
    KrlSignDBASEFn SignDBASE = nullptr;
    KrlVerifyDBASESignaturesFn VerifyDBASESignatures = nullptr;
};

} // namespace kivo::test
