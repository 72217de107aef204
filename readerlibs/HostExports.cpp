// The routines every reader library exports besides its own: interface version, host table, last error.
#include "readerlibs/common/Host.h"
#include "readerlibs/kivo_readerlib.h"

using namespace kivo::krl;

extern "C" {

KRL_EXPORT uint32_t KrlAbiVersion(void)
{
    return KRL_ABI_VERSION;
}

KRL_EXPORT void KrlSetHost(const KrlHost* h)
{
    setHost(h);
}

KRL_EXPORT int32_t KrlLastError(char* buf, int32_t cap)
{
    return copyLastError(buf, cap);
}

} // extern "C"
