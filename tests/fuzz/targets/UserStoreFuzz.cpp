// The user store reader and the signature sections of a run on arbitrary text: both come from files that may
// have been tampered with.
#include "readerlibs/common/Signatures.h"
#include "readerlibs/common/UserStore.h"
#include "tests/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kivo::krl::UserStore store;
    std::string error;
    if (kivo::krl::parseUserStore(text, &store, &error)) {
        kivo::krl::UserStore again;
        // What the reader accepts, the writer writes, and the reader reads that again.
        std::string written;
        FUZZ_CHECK(kivo::krl::writeUserStore(store, &written, &error));
        FUZZ_CHECK(kivo::krl::parseUserStore(written, &again, &error));
        FUZZ_CHECK(again.users.size() == store.users.size());
    }
    const kivo::krl::Digest content {};
    for (const kivo::krl::StoredSignature& s : kivo::krl::parseSignatures(text))
        kivo::krl::verifySignature(s, content, store);
    return 0;
}
