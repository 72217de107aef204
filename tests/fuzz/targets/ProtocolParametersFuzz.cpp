// Reads protocol parameters from arbitrary XML: every "Parameter" element, wherever it stands, reads into a
// parameter that saves, reads back the same, and saves to the same XML again.
#include "model/Parameter.h"
#include "tests/support/FuzzCheck.h"
#include "tests/support/FuzzXml.h"

#include <cstdint>

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static test::QuietErrors quiet;
    SetErrorManager(&quiet);
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size))
        return 0;
    int count = 0;
    for (pugi::xpath_node found : doc.select_nodes("//Parameter")) {
        if (++count > 50)
            break;
        const std::unique_ptr<TParameter> first = TParameter::CreateFromXML(found.node());
        if (!first)
            continue;
        QString text;
        for (int i = -1; i <= first->ValueCount(); ++i) {
            first->GetValueText(text, i);
            first->GetResultRecord(i);
        }
        first->IsEmpty();
        pugi::xml_document saved;
        pugi::xml_node node = saved.append_child("Parameter");
        if (!first->SaveToXML(node))
            continue; // a parameter whose name cannot be written
        const std::unique_ptr<TParameter> second = TParameter::CreateFromXML(node);
        FUZZ_CHECK(second);
        FUZZ_CHECK(second->Name() == first->Name() && second->Id() == first->Id());
        FUZZ_CHECK(second->Title() == first->Title() && second->Unit() == first->Unit());
        FUZZ_CHECK(second->GetUsedIndex() == first->GetUsedIndex() && second->IsReadOnly() == first->IsReadOnly());
        FUZZ_CHECK(
            second->GetFixedDecimal() == first->GetFixedDecimal() && second->ValueCount() == first->ValueCount());
        // The comparison goes through the used index on one side only, so it is an equality without one.
        if (first->GetUsedIndex() < 0)
            FUZZ_CHECK(second->IsEqual(*first) && first->IsEqual(*second));
        pugi::xml_document savedAgain;
        pugi::xml_node nodeAgain = savedAgain.append_child("Parameter");
        FUZZ_CHECK(second->SaveToXML(nodeAgain));
        FUZZ_CHECK(test::XmlText(node) == test::XmlText(nodeAgain));
    }
    return 0;
}
