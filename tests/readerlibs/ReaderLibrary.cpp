/*
 * Lets tests call the reader libraries as a host program would and prepare the tables they work
 * on. LoadedLibrary opens a library and looks up the common routines, and the derived classes then
 * look up their own. Their wrappers turn paths into native bytes, preset the out values to
 * recognisable ones and pack status and outputs into a result. ScriptedHost is the other
 * direction: its static callbacks get the object back through ctx, answer from queues filled
 * beforehand and record what they were asked. The constructors install no host, so a test passes
 * Table() to SetHost itself, and it checks IsLoaded() before using the wrappers, which call their
 * pointers directly.
 */
#include "tests/readerlibs/ReaderLibrary.h"

#include "readerlibs/dbfio/Dbfio.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

namespace kivo::test {

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A failed ASSERT leaves only this function: if the table does not open, edit is not run, and the
// calling test continues with the failure recorded.
void editTable(const QString& path, const std::function<void(dbfio::Table&)>& edit)
{
    dbfio::Table t;
    ASSERT_TRUE(t.open(native(path), true)) << t.error();
    edit(t);
    ASSERT_TRUE(t.close()) << t.error();
}

// Compares the run number as text, so 7 matches a value of "7". Deleted records are skipped, and
// the first live match wins.
int recordOf(const dbfio::Table& t, int run)
{
    for (int r = 0; r < t.recordCount(); ++r)
        if (!t.isDeleted(r) && t.value(r, "NR") == std::to_string(run))
            return r;
    return -1;
}

ScriptedHost::ScriptedHost()
{
    m_table.size = sizeof(KrlHost);
    // The callbacks reach their queues through this pointer, so the object must stay in place for
    // as long as a library may call the table.
    m_table.ctx = this;
    m_table.askCredentials = &ScriptedHost::askCredentials;
    m_table.chooseFile = &ScriptedHost::chooseFile;
    m_table.nowUtc = &ScriptedHost::now;
    m_table.log = &ScriptedHost::log;
}

// The title and suggestion are recorded even if the call is then cancelled. A queued choice is
// used up by one call, whether it is accepted, empty or too long for the buffer; path is written
// only when 1 is returned.
int32_t ScriptedHost::chooseFile(void* ctx, int32_t, const char* title, const char* suggested, char* path, int32_t cap)
{
    auto* self = static_cast<ScriptedHost*>(ctx);
    self->m_titles.emplace_back(title);
    self->m_suggested.emplace_back(suggested);
    if (self->m_choices.empty())
        return 0;
    // Copied before the pop, which destroys the queued string.
    const std::string choice = self->m_choices.front();
    self->m_choices.pop_front();
    // The terminating NUL needs room too: a path of 10 characters needs a cap of at least 11.
    if (choice.empty() || choice.size() + 1 > size_t(cap))
        return 0;
    std::memcpy(path, choice.c_str(), choice.size() + 1);
    return 1;
}

int32_t ScriptedHost::askCredentials(
    void* ctx, const char* title, const char* presetUser, char* user, int32_t userCap, char* password, int32_t pwCap)
{
    auto* self = static_cast<ScriptedHost*>(ctx);
    self->m_credentialTitles.push_back(std::string(title) + "|" + presetUser);
    if (self->m_credentials.empty())
        return 0;
    const auto [name, secret] = self->m_credentials.front();
    self->m_credentials.pop_front();
    // Both lengths are checked before either buffer is written, so a refused answer leaves both
    // untouched. Unlike an empty file choice, an empty user name is handed on.
    if (name.size() + 1 > size_t(userCap) || secret.size() + 1 > size_t(pwCap))
        return 0;
    std::memcpy(user, name.c_str(), name.size() + 1);
    std::memcpy(password, secret.c_str(), secret.size() + 1);
    return 1;
}

void ScriptedHost::log(void* ctx, int32_t, const char* text)
{
    static_cast<ScriptedHost*>(ctx)->m_log.emplace_back(text);
}

// RTLD_NOW makes missing dependencies fail here and not at a later call; RTLD_LOCAL keeps the
// library's symbols from resolving those of libraries loaded afterwards.
LoadedLibrary::LoadedLibrary(const QString& path)
    : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
{
    // ASSERT cannot be used in a constructor. After a failed load the pointers stay null and
    // IsLoaded() in the derived classes answers false.
    EXPECT_TRUE(m_handle) << dlerror();
    AbiVersion = reinterpret_cast<KrlAbiVersionFn>(Symbol("KrlAbiVersion"));
    SetHost = reinterpret_cast<KrlSetHostFn>(Symbol("KrlSetHost"));
    LastErrorFn = reinterpret_cast<KrlLastErrorFn>(Symbol("KrlLastError"));
}

LoadedLibrary::~LoadedLibrary()
{
    if (m_handle)
        dlclose(m_handle);
}

void* LoadedLibrary::Symbol(const char* name) const
{
    // The handle is tested first because glibc takes a null handle as RTLD_DEFAULT and would
    // search the whole process.
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

std::string LoadedLibrary::LastError() const
{
    char buffer[4096] = {};
    return LastErrorFn && LastErrorFn(buffer, sizeof buffer) == KRL_OK ? std::string(buffer) : std::string();
}

ExpImpLibrary::ExpImpLibrary(const QString& path)
    : LoadedLibrary(path)
{
    CalcHV = reinterpret_cast<KrlCalcHVFn>(Symbol("CalcHV"));
    CheckHV = reinterpret_cast<KrlCheckHVFn>(Symbol("CheckHV"));
    ShowExpImp2 = reinterpret_cast<KrlShowExpImp2Fn>(Symbol("ShowExpImp2"));
    ImportFile = reinterpret_cast<KrlImportFileFn>(Symbol("ImportFile"));
}

int ExpImpLibrary::Calc(const QString& runDir, int runNo) const
{
    // The preset also shows up if the library reports KRL_OK without setting the value.
    int32_t error = -100;
    const int32_t status = CalcHV(QFile::encodeName(runDir).constData(), runNo, &error);
    EXPECT_EQ(status, KRL_OK) << LastError();
    return status == KRL_OK ? error : -100;
}

int ExpImpLibrary::Check(const QString& runDir, int runNo) const
{
    int32_t result = -100;
    const int32_t status = CheckHV(QFile::encodeName(runDir).constData(), runNo, &result);
    EXPECT_EQ(status, KRL_OK) << LastError();
    return status == KRL_OK ? result : -100;
}

ExpImpLibrary::Answer ExpImpLibrary::Run(
    const char* mode, const QString& runDir, const QString& fileName, int32_t mapCap) const
{
    Answer a;
    // The buffer is exactly mapCap bytes, so a test can pass a small capacity to see how the
    // library deals with a short one.
    std::string map(size_t(mapCap), '\0');
    // Neither 0 nor 1, and only a 1 written by the library counts as aborted.
    uint8_t aborted = 2;
    a.status = ShowExpImp2(
        mode, QFile::encodeName(runDir).constData(), fileName.toUtf8().constData(), &aborted, map.data(), mapCap);
    a.aborted = aborted == 1;
    a.numberMap = map.c_str();
    // Read right after the call, before another one can replace the text, and also when the call
    // succeeded.
    a.error = LastError();
    return a;
}

ExpImpLibrary::Answer ExpImpLibrary::Import(const QString& runDir, const QString& filePath) const
{
    Answer a;
    std::string map(4096, '\0');
    uint8_t aborted = 2;
    a.status = ImportFile(QFile::encodeName(runDir).constData(), QFile::encodeName(filePath).constData(), &aborted,
        map.data(), int32_t(map.size()));
    a.aborted = aborted == 1;
    a.numberMap = map.c_str();
    a.error = LastError();
    return a;
}

LoginLibrary::LoginLibrary(const QString& path)
    : LoadedLibrary(path)
{
    ShowLoginKIVO = reinterpret_cast<KrlShowLoginKIVOFn>(Symbol("ShowLoginKIVO"));
    UserExists = reinterpret_cast<KrlUserExistsFn>(Symbol("KrlUserExists"));
    SignDBASE = reinterpret_cast<KrlSignDBASEFn>(Symbol("SignDBASE"));
    VerifyDBASESignatures = reinterpret_cast<KrlVerifyDBASESignaturesFn>(Symbol("VerifyDBASESignatures"));
}

LoginLibrary::Login LoginLibrary::ShowLogin(const QString& userDbDir) const
{
    Login a;
    char user[256], path[256];
    std::memset(user, 'x', sizeof user); // stale contents must not come back
    std::memset(path, 'x', sizeof path);
    uint8_t accepted = 2;
    a.status
        = ShowLoginKIVO(QFile::encodeName(userDbDir).constData(), user, sizeof user, path, sizeof path, &accepted, 1);
    a.accepted = accepted == 1;
    // Ends both texts even if the library wrote no terminator. A buffer it never touched comes
    // back as 255 times "x", which a test expecting an empty text notices.
    user[sizeof user - 1] = path[sizeof path - 1] = '\0';
    a.user = user;
    a.userPath = path;
    return a;
}

int LoginLibrary::Sign(const QString& runDir, const QString& userDbDir, int runNo, const char* meaning) const
{
    int32_t result = -100;
    const int32_t status = SignDBASE(
        QFile::encodeName(runDir).constData(), QFile::encodeName(userDbDir).constData(), meaning, runNo, &result);
    // Folds status and result into one number without failing the test, so a refusal can be
    // expected: a status of -2 would answer -1002.
    return status == KRL_OK ? result : status - 1000;
}

LoginLibrary::Verification LoginLibrary::Verify(const QString& runDir, const QString& userDbDir, int runNo) const
{
    Verification v;
    char text[256] = {};
    // A call that sets nothing is seen as error -1 with an empty text, and the status is passed on
    // unchecked for the test to judge.
    int32_t error = -1;
    v.status = VerifyDBASESignatures(QFile::encodeName(runDir).constData(), QFile::encodeName(userDbDir).constData(),
        runNo, &error, text, sizeof text);
    v.error = error;
    v.text = text;
    return v;
}

} // namespace kivo::test
