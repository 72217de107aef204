// The reader libraries' strict INI reader (readerlib.ini, exchange-file manifests) on arbitrary bytes. What reads
// must read again, equal, from the text written back from its sections, keys and values; a refused text leaves
// nothing behind; every key is found under its section.
#include "readerlibs/common/Ini.h"
#include "tests/support/FuzzCheck.h"

#include <cstdint>
#include <string>
#include <string_view>

using kivo::krl::IniText;

namespace {

std::string textOf(const IniText& ini)
{
    std::string text;
    for (const std::string& section : ini.sections()) {
        text += "[" + section + "]\r\n";
        for (const std::string& key : ini.keys(section))
            text += key + "=" + ini.value(section, key) + "\r\n";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniText ini;
    std::string error;
    if (!ini.parse(bytes, &error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(ini.sections().empty());
        return 0;
    }
    for (const std::string& section : ini.sections()) {
        FUZZ_CHECK(ini.hasSection(section));
        for (const std::string& key : ini.keys(section))
            FUZZ_CHECK(ini.find(section, key) != nullptr);
    }
    const std::string text = textOf(ini);
    IniText again;
    FUZZ_CHECK(again.parse(text, &error));
    FUZZ_CHECK(again.sections() == ini.sections());
    FUZZ_CHECK(textOf(again) == text);
    return 0;
}
