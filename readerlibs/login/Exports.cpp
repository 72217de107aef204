// The exported routines of libkivo_login.so.
#include "readerlibs/common/Host.h"
#include "readerlibs/kivo_readerlib.h"
#include "readerlibs/login/Login.h"

#include <sodium.h>

using namespace kivo::krl;

extern "C" {

// KRL_OK with *accepted at 0 means a cancelled or refused login, with the reason in the thread's
// last error. Callers must test both the status and *accepted.
KRL_EXPORT int32_t ShowLoginKIVO(const char* userDbDir, char* user, int32_t userCap, char* userPath, int32_t pathCap,
    uint8_t* accepted, int32_t readerNo)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(userDbDir) || !user || userCap < 1 || !userPath || pathCap < 1 || !accepted)
            return refuseArgument("ShowLoginKIVO needs an absolute user database folder and its out buffers");
        *accepted = 0;
        // The capacity checks above guarantee room for the terminator, so an early return from
        // here on leaves two empty strings behind.
        user[0] = userPath[0] = '\0';
        // sodium_init answers 1 when the library is already initialised, so repeated logins pass
        // and only a negative value is a failure.
        if (sodium_init() < 0) {
            setLastError("libsodium cannot be initialised");
            return KRL_E_INTERNAL;
        }
        LoginAnswer answer;
        const int32_t status = showLogin(userDbDir, &answer);
        if (status != KRL_OK || !answer.accepted)
            return status;
        // *accepted is set only after both texts fit. If the path is too long, the name already
        // copied is taken back, so the caller never gets half an answer.
        if (copyText(answer.user, user, userCap) != KRL_OK || copyText(answer.userPath, userPath, pathCap) != KRL_OK) {
            user[0] = userPath[0] = '\0';
            return refuseArgument("the user name or path does not fit its buffer");
        }
        *accepted = 1;
        return KRL_OK;
    });
}

KRL_EXPORT int32_t KrlUserExists(const char* userDbDir, const char* name, uint8_t* exists, uint8_t* manage)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(userDbDir) || !name || !exists || !manage)
            return refuseArgument("KrlUserExists needs an absolute user database folder, a name and its out values");
        *exists = *manage = 0;
        bool e = false, m = false;
        // userExists clears both flags before it loads the store, so a failing status comes with 0
        // in both out values.
        const int32_t status = userExists(userDbDir, name, &e, &m);
        *exists = e ? 1 : 0;
        *manage = m ? 1 : 0;
        return status;
    });
}

KRL_EXPORT int32_t SignDBASE(
    const char* runDir, const char* userDbDir, const char* meaning, int32_t runNo, int32_t* result)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !isAbsolutePath(userDbDir) || !result)
            return refuseArgument("SignDBASE needs absolute run and user database folders and a result variable");
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        SignResult r = SignResult::Cancelled;
        const int32_t status = signRun(c, runDir, userDbDir, meaning ? meaning : "", runNo, &r);
        // A failing status leaves the caller's *result untouched, so it must be read only with
        // KRL_OK.
        if (status == KRL_OK)
            *result = static_cast<int32_t>(r);
        return status;
    });
}

KRL_EXPORT int32_t VerifyDBASESignatures(
    const char* runDir, const char* userDbDir, int32_t runNo, int32_t* error, char* text, int32_t textCap)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !isAbsolutePath(userDbDir) || !error || !text || textCap < 1)
            return refuseArgument(
                "VerifyDBASESignatures needs absolute run and user database folders and its out values");
        text[0] = '\0';
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        VerifyError e = VerifyError::None;
        std::string codes;
        const int32_t status = verifyRunSignatures(c, runDir, userDbDir, runNo, &e, &codes);
        if (status != KRL_OK)
            return status;
        *error = static_cast<int32_t>(e);
        // *error is already set when the copy fails for lack of room. Two signatures need five
        // bytes: "2:", two digits and the terminator.
        return copyText(codes, text, textCap);
    });
}

} // extern "C"
