// Reads formula XML from arbitrary bytes: a formula that reads must show its text, evaluate, and come back
// unchanged from its own XML.
#include "model/Formulas.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

using namespace kivo;

namespace {

std::string xmlText(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pugi::xml_document doc;
    if (!ParseFormulaXML(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), doc))
        return 0;
    // A bare formula, or one inside the document element of a formula file.
    pugi::xml_node node = doc.document_element();
    if (node && std::string(node.name()) != "Formula")
        node = node.child("Formula");
    uint8_t code = 0;
    std::unique_ptr<TFormula> formula = CreateFormulaFromXML(node, code);
    if (!formula) {
        if (code != feInvalidXML)
            std::abort();
        return 0;
    }
    const TValueGetter getter = [](const QString& name, TVArray& values) {
        values = {QVariant(double(name.size())), QVariant(int(name.size())), QVariant(true)};
    };
    SetWellValueGetter(formula.get(), getter);
    SetContentValueGetter(formula.get(), getter);
    QVariant value;
    formula->Evaluate(value);
    const QString text = formula->GetText();

    pugi::xml_document saved;
    formula->SaveToXML(saved);
    std::unique_ptr<TFormula> again = CreateFormulaFromXML(saved.first_child(), code);
    if (!again || again->GetText() != text)
        std::abort();
    pugi::xml_document savedAgain;
    again->SaveToXML(savedAgain);
    if (xmlText(saved) != xmlText(savedAgain))
        std::abort();
    return 0;
}
