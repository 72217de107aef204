/* The C interface of the reader libraries (libkivo_expimp.so, libkivo_login.so) as the program loads them.
 *
 * Texts are UTF-8 and NUL-terminated; paths are native and absolute; every output buffer comes with its capacity
 * in bytes (the terminating NUL included). Every routine answers a status (KRL_OK or a negative KRL_E_... value)
 * and lets no exception out; out values are meaningful only with KRL_OK. KrlLastError gives the text of the
 * calling thread's last failure or finding. */
#ifndef KIVO_READERLIB_H
#define KIVO_READERLIB_H

#include <sodium.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KRL_EXPORT __attribute__((visibility("default")))

/* Interface version, major << 16 | minor. A loader accepts a library of the same major version only. */
#define KRL_ABI_MAJOR 1
#define KRL_ABI_MINOR 1
#define KRL_ABI_VERSION ((uint32_t)((KRL_ABI_MAJOR << 16) | KRL_ABI_MINOR))

/* Status of every routine. */
#define KRL_OK 0
#define KRL_E_INTERNAL (-1)
#define KRL_E_ARGUMENT (-2) /* null pointer, buffer too small, unknown mode */
#define KRL_E_NOHOST (-3) /* a dialog was needed and no host (or no such callback) is set */
#define KRL_E_CONFIG (-4) /* readerlib.ini, key file or user store missing or unsafe */

/* Out value of CalcHV. */
#define KRL_CALC_STORED 0
#define KRL_CALC_UNREADABLE 3 /* record or table missing or unreadable */
#define KRL_CALC_WRITE_FAILED 4 /* the hash could not be written (table locked) */
#define KRL_CALC_KEY_UNUSABLE 5

/* Out value of CheckHV. */
#define KRL_CHECK_VALID 0
#define KRL_CHECK_CHANGED 2
#define KRL_CHECK_CANNOT_COMPUTE 3
#define KRL_CHECK_NO_HASH 4
#define KRL_CHECK_KEY_UNUSABLE 5

/* Out value of KrlRecoverRunFolder. */
#define KRL_RECOVER_NOTHING 0 /* nothing was cut short */
#define KRL_RECOVER_UNDONE 1 /* a cut copy or import was undone */
#define KRL_RECOVER_FINISHED 2 /* a cut copy or import was finished */
#define KRL_RECOVER_BUSY 3 /* another process copies or imports into the folder now */
#define KRL_RECOVER_UNREADABLE 4 /* the library's journal does not read (KrlLastError says why); left as it is */

/* Log levels of KrlHost.log. */
#define KRL_LOG_INFO 0
#define KRL_LOG_WARNING 1
#define KRL_LOG_ERROR 2

/* What the program lends the libraries: dialogs, the clock and its log. Any callback may be NULL. */
typedef struct KrlHost {
    uint32_t size; /* sizeof(KrlHost) of the caller */
    void* ctx;
    /* 1 entered, 0 cancelled */
    int32_t (*askCredentials)(void* ctx, const char* title, const char* presetUser, char* user, int32_t userCap,
        char* password, int32_t pwCap);
    /* save 1: a file to write, 0: an existing file to read. 1 chosen (native absolute path), 0 cancelled */
    int32_t (*chooseFile)(
        void* ctx, int32_t save, const char* title, const char* suggested, char* path, int32_t pathCap);
    /* seconds since 1970 (UTC); NULL: the system clock */
    int64_t (*nowUtc)(void* ctx);
    void (*log)(void* ctx, int32_t level, const char* text);
} KrlHost;

/* Both libraries. */
KRL_EXPORT uint32_t KrlAbiVersion(void);
/* Copies the table (NULL: no host). */
KRL_EXPORT void KrlSetHost(const KrlHost* host);
/* The calling thread's last failure text, cut to fit at a character boundary. */
KRL_EXPORT int32_t KrlLastError(char* buf, int32_t cap);

/* libkivo_expimp.so. runDir is the folder of the test-run table and the measurement tables. */
KRL_EXPORT int32_t CalcHV(const char* runDir, int32_t runNo, int32_t* error);
KRL_EXPORT int32_t CheckHV(const char* runDir, int32_t runNo, int32_t* result);
/* mode "COPY", "EXPORT" or "IMPORT". numberMap receives "old>new;old>new" for every run copied or imported, in
 * that order (empty for EXPORT). aborted is 1 when the user cancelled or the operation stopped (KrlLastError says
 * why); nothing is then changed. A copy or an import whose commit or tables' renaming failed answers
 * KRL_E_INTERNAL: it may be done in part, and KrlRecoverRunFolder settles it. */
KRL_EXPORT int32_t ShowExpImp2(
    const char* mode, const char* runDir, const char* fileName, uint8_t* aborted, char* numberMap, int32_t mapCap);
KRL_EXPORT int32_t ImportFile(
    const char* runDir, const char* filePath, uint8_t* aborted, char* numberMap, int32_t mapCap);

/* Since interface 1.1. Settles a copy or an import that was cut short in runDir (finished when the test-run table
 * holds its records, undone otherwise) and answers the receipt of the library's last copy or import there:
 * "<copy|import> <record count of the test-run table before it> <done|undone> old>new;old>new", empty when there is
 * none. Every entry point that writes settles the folder first. A copy or an import holds its receipt locked while
 * it runs: a settle meanwhile changes nothing and answers KRL_RECOVER_BUSY. */
KRL_EXPORT int32_t KrlRecoverRunFolder(const char* runDir, int32_t* result, char* receipt, int32_t receiptCap);

typedef uint32_t (*KrlAbiVersionFn)(void);
typedef void (*KrlSetHostFn)(const KrlHost*);
typedef int32_t (*KrlLastErrorFn)(char*, int32_t);
typedef int32_t (*KrlCalcHVFn)(const char*, int32_t, int32_t*);
typedef int32_t (*KrlCheckHVFn)(const char*, int32_t, int32_t*);
typedef int32_t (*KrlShowExpImp2Fn)(const char*, const char*, const char*, uint8_t*, char*, int32_t);
typedef int32_t (*KrlImportFileFn)(const char*, const char*, uint8_t*, char*, int32_t);
typedef int32_t (*KrlRecoverRunFolderFn)(const char*, int32_t*, char*, int32_t);

/* libkivo_login.so. userDbDir is the folder of the user store users.ini. */
/* accepted 1: user receives the name, followed by "%" and its access code when the user has the role manage, and
 * userPath the user's folder (Windows form); accepted 0 (cancelled, three wrong passwords, disabled, no role
 * evaluate): both buffers empty. */
KRL_EXPORT int32_t ShowLoginKIVO(const char* userDbDir, char* user, int32_t userCap, char* userPath, int32_t pathCap,
    uint8_t* accepted, int32_t readerNo);
/* exists 1 when the store holds an enabled user of that name with the role evaluate; manage 1 when that user also
 * has the role manage. */
KRL_EXPORT int32_t KrlUserExists(const char* userDbDir, const char* name, uint8_t* exists, uint8_t* manage);
/* result: -1 cancelled or wrong password, 0 signed, 1 stored public key malformed, 2 key from the password differs
 * from the stored one, 3 no signing key, 4 test-run table not openable (or without a signature field), 5 record
 * missing, 6 measurement table not openable, 7 role sign missing, 8 hash value not stored after signing, 9 the run
 * failed its hash check. */
KRL_EXPORT int32_t SignDBASE(
    const char* runDir, const char* userDbDir, const char* meaning, int32_t runNo, int32_t* result);
/* error 0: text "count:codes", one digit per signature in order (0 valid, 1 malformed key, signature or algorithm,
 * 2 a line missing, 3 key not the user's, 4 signature does not verify, 6 internal error); 4 test-run table not
 * openable, 5 record missing, 6 measurement table not openable, 7 user store missing or unsafe. */
KRL_EXPORT int32_t VerifyDBASESignatures(
    const char* runDir, const char* userDbDir, int32_t runNo, int32_t* error, char* text, int32_t textCap);

typedef int32_t (*KrlShowLoginKIVOFn)(const char* userDbDir, char* user, int32_t userCap, char* userPath,
    int32_t pathCap, uint8_t* accepted, int32_t readerNo);
typedef int32_t (*KrlSignDBASEFn)(
    const char* runDir, const char* userDbDir, const char* meaning, int32_t runNo, int32_t* result);
typedef int32_t (*KrlVerifyDBASESignaturesFn)(
    const char* runDir, const char* userDbDir, int32_t runNo, int32_t* error, char* text, int32_t textCap);
typedef int32_t (*KrlUserExistsFn)(const char* userDbDir, const char* name, uint8_t* exists, uint8_t* manage);

/* The access code of a user name: the first four characters of the base-32 form (RFC 4648 alphabet) of
 * SHA-256("KIVO-UC/1:" + name). It is no secret: full rights come from the login that appends it, never from a
 * name that merely carries it. code receives the four characters and a NUL. */
#define KRL_ACCESS_CODE_LENGTH 4
static inline void KrlAccessCode(const char* name, char code[KRL_ACCESS_CODE_LENGTH + 1])
{
    static const char prefix[] = "KIVO-UC/1:";
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, (const unsigned char*)prefix, sizeof prefix - 1);
    crypto_hash_sha256_update(&state, (const unsigned char*)name, strlen(name));
    crypto_hash_sha256_final(&state, digest);
    /* the first 20 bits, five at a time */
    const uint32_t bits = ((uint32_t)digest[0] << 12) | ((uint32_t)digest[1] << 4) | ((uint32_t)digest[2] >> 4);
    for (int i = 0; i < KRL_ACCESS_CODE_LENGTH; ++i)
        code[i] = alphabet[(bits >> (15 - 5 * i)) & 31];
    code[KRL_ACCESS_CODE_LENGTH] = '\0';
}

/* Names that the libraries and the program keep and show (user names and paths of the user store, entries of
 * exchange archives, layout, template and content names) must show as what they are: well-formed UTF-8 (no overlong
 * form, no surrogate, nothing beyond U+10FFFF), without controls (C0, DEL, C1 with U+0085), line or paragraph
 * separators (U+2028, U+2029), text direction controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
 * U+2069), characters that show as nothing (U+00AD, U+034F, U+115F, U+1160, U+17B4, U+17B5, U+180B to U+180F,
 * U+200B to U+200D, U+2060 to U+206F, U+3164, U+FE00 to U+FE0F, U+FEFF, U+FFA0, U+FFF0 to U+FFFB, the tag
 * characters U+E0000 to U+E0FFF), which would break a line, turn what follows around or make two names look alike
 * wherever the name is shown or logged. This is the one rule of the program and the libraries. */
static inline int KrlHiddenCodePoint(uint32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F
        || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F)
        || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

/* 1 when the size bytes of text are such a name (or a part of one), 0 otherwise. */
static inline int KrlNameTextSafe(const char* text, size_t size)
{
    const unsigned char* s = (const unsigned char*)text;
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = s[i];
        uint32_t c = lead;
        size_t length = 1;
        uint32_t least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07u;
            length = 4;
            least = 0x10000;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0Fu;
            length = 3;
            least = 0x800;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1Fu;
            length = 2;
            least = 0x80;
        } else if (lead >= 0x80) {
            return 0;
        }
        if (length > size - i)
            return 0;
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return 0;
            c = (c << 6) | (s[i + k] & 0x3Fu);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || KrlHiddenCodePoint(c))
            return 0;
        i += length;
    }
    return 1;
}

/* 1 when the size bytes of text are such a name that can also be one part of a path: not empty, not "." or "..",
 * no "/" or backslash. */
static inline int KrlPathPartSafe(const char* text, size_t size)
{
    if (size == 0 || (text[0] == '.' && (size == 1 || (size == 2 && text[1] == '.'))))
        return 0;
    for (size_t i = 0; i < size; ++i)
        if (text[i] == '/' || text[i] == '\\')
            return 0;
    return KrlNameTextSafe(text, size);
}

#ifdef __cplusplus
}
#endif

#endif
