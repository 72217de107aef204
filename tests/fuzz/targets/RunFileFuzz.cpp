// The exchange-file reader on arbitrary bytes: the whole file, and the bytes as a record packet alone (a fuzzer
// cannot forge the members' SHA-256, so the packet reader gets its own way in).
#include "readerlibs/expimp/RunFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<kivo::krl::RunFileEntry> runs;
    std::string error;
    kivo::krl::readRunFile(bytes, &runs, &error);
    kivo::krl::RecordPacket packet;
    if (kivo::krl::parseRecordPacket(bytes, &packet, &error)) {
        std::string xml;
        kivo::krl::writeRecordPacket(packet, &xml, &error);
    }
    return 0;
}
