// The exported routines of libkivo_expimp.so.
#include "readerlibs/common/Host.h"
#include "readerlibs/common/Ini.h"
#include "readerlibs/common/RunTables.h"
#include "readerlibs/expimp/ExpImp.h"
#include "readerlibs/kivo_readerlib.h"

using namespace kivo::krl;

extern "C" {

KRL_EXPORT int32_t CalcHV(const char* runDir, int32_t runNo, int32_t* error)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !error)
            return refuseArgument("CalcHV needs an absolute run folder and an error variable");
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        std::string why;
        const HashStore result = storeRunHash(c, runDir, runNo, &why);
        *error = static_cast<int32_t>(result);
        if (result != HashStore::Stored)
            setLastError(why);
        return KRL_OK;
    });
}

KRL_EXPORT int32_t CheckHV(const char* runDir, int32_t runNo, int32_t* result)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !result)
            return refuseArgument("CheckHV needs an absolute run folder and a result variable");
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        std::string why;
        const HashCheck check = checkRunHash(c, runDir, runNo, &why);
        *result = static_cast<int32_t>(check);
        if (check != HashCheck::Valid)
            setLastError(why);
        return KRL_OK;
    });
}

KRL_EXPORT int32_t ShowExpImp2(
    const char* mode, const char* runDir, const char* fileName, uint8_t* aborted, char* numberMap, int32_t mapCap)
{
    return guarded([&]() -> int32_t {
        if (!mode || !isAbsolutePath(runDir) || !aborted || !numberMap || mapCap < 1)
            return refuseArgument("ShowExpImp2 needs a mode, an absolute run folder and its out buffers");
        *aborted = 0;
        numberMap[0] = '\0';
        ReaderConfig c;
        bool stopped = false;
        std::string map;
        int32_t status;
        if (equalsNoCase(mode, "COPY")) {
            if (!libraryConfig(&c))
                return KRL_E_CONFIG;
            status = copyRuns(c, runDir, static_cast<size_t>(mapCap), &stopped, &map);
        } else if (equalsNoCase(mode, "EXPORT")) {
            if (!libraryConfig(&c))
                return KRL_E_CONFIG;
            status = exportRuns(c, runDir, fileName ? fileName : "", &stopped);
        } else if (equalsNoCase(mode, "IMPORT")) {
            if (!libraryConfig(&c))
                return KRL_E_CONFIG;
            status = importRuns(c, runDir, "", static_cast<size_t>(mapCap), &stopped, &map);
        } else {
            return refuseArgument("unknown mode of ShowExpImp2");
        }
        *aborted = stopped ? 1 : 0;
        return status == KRL_OK ? copyText(map, numberMap, mapCap) : status;
    });
}

KRL_EXPORT int32_t ImportFile(
    const char* runDir, const char* filePath, uint8_t* aborted, char* numberMap, int32_t mapCap)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !isAbsolutePath(filePath) || !aborted || !numberMap || mapCap < 1)
            return refuseArgument("ImportFile needs an absolute run folder and file and its out buffers");
        *aborted = 0;
        numberMap[0] = '\0';
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        bool stopped = false;
        std::string map;
        const int32_t status = importRuns(c, runDir, filePath, static_cast<size_t>(mapCap), &stopped, &map);
        *aborted = stopped ? 1 : 0;
        return status == KRL_OK ? copyText(map, numberMap, mapCap) : status;
    });
}

KRL_EXPORT int32_t KrlRecoverRunFolder(const char* runDir, int32_t* result, char* receipt, int32_t receiptCap)
{
    return guarded([&]() -> int32_t {
        if (!isAbsolutePath(runDir) || !result || !receipt || receiptCap < 1)
            return refuseArgument("KrlRecoverRunFolder needs an absolute run folder and its out buffers");
        *result = KRL_RECOVER_NOTHING;
        receipt[0] = '\0';
        ReaderConfig c;
        if (!libraryConfig(&c))
            return KRL_E_CONFIG;
        std::string text;
        const int32_t status = settleRunFolder(c, runDir, result, &text);
        return status == KRL_OK ? copyText(text, receipt, receiptCap) : status;
    });
}

} // extern "C"
