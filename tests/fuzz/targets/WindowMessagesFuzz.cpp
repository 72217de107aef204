// Decodes a datagram of arbitrary bytes as a message between instances. What decodes encodes to the same
// datagram, with a name that can be registered.
#include "platform/WindowMessages.h"
#include "tests/support/FuzzCheck.h"

#include <cstdint>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString name;
    quint64 wParam = 0;
    qint64 lParam = 0;
    if (!DecodeWindowMessage(reinterpret_cast<const char*>(data), qsizetype(size), &name, &wParam, &lParam))
        return 0;
    FUZZ_CHECK(
        EncodeWindowMessage(name, wParam, lParam) == QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FUZZ_CHECK(!name.isEmpty() && name.toUtf8().size() <= 255);
    return 0;
}
