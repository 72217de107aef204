// Reads an XML document from arbitrary bytes. A document that reads saves to a text that reads and saves to the
// same text again; every value in it reads through the value routines and, written back, reads the same.
#include "core/XMLDocument.h"
#include "core/XmlValues.h"
#include "tests/support/FuzzCheck.h"
#include "tests/support/FuzzXml.h"

#include <cmath>
#include <cstdint>

using namespace kivo;

namespace {

bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Reads the value by every routine and writes what was read into a scratch element, which must give it back.
void checkValue(pugi::xml_node node, const QString& name, bool asAttribute, pugi::xml_node scratch)
{
    const QString text = ReadXMLNodeString(node, name, QStringLiteral("\x01"), asAttribute);
    WriteXMLNodeString(scratch, QStringLiteral("s"), text, asAttribute);
    FUZZ_CHECK(ReadXMLNodeString(scratch, QStringLiteral("s"), QStringLiteral("\x02"), asAttribute) == text);

    const double number = ReadXMLNodeFloat(node, name, true, 0.5, asAttribute);
    WriteXMLNodeFloat(scratch, QStringLiteral("f"), true, number, asAttribute);
    FUZZ_CHECK(sameNumber(ReadXMLNodeFloat(scratch, QStringLiteral("f"), true, 0.25, asAttribute), number));

    const int integer = ReadXMLNodeInt(node, name, 7, asAttribute);
    WriteXMLNodeInt(scratch, QStringLiteral("i"), integer, asAttribute);
    FUZZ_CHECK(ReadXMLNodeInt(scratch, QStringLiteral("i"), 8, asAttribute) == integer);

    const bool flag = ReadXMLNodeBool(node, name, true, asAttribute);
    WriteXMLNodeBool(scratch, QStringLiteral("b"), flag, asAttribute);
    FUZZ_CHECK(ReadXMLNodeBool(scratch, QStringLiteral("b"), !flag, asAttribute) == flag);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static test::QuietErrors quiet;
    SetErrorManager(&quiet);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (bool keepWhiteSpace : {false, true}) {
        TXMLDocument doc(QString(), keepWhiteSpace);
        QString error;
        if (!doc.LoadFromText(bytes, &error)) {
            FUZZ_CHECK(!error.isEmpty());
            return 0;
        }
        const QByteArray saved = doc.SaveToText();
        TXMLDocument again(QString(), keepWhiteSpace);
        FUZZ_CHECK(again.LoadFromText(saved, &error));
        FUZZ_CHECK(again.SaveToText() == saved);
    }

    TXMLDocument doc;
    doc.LoadFromText(bytes);
    pugi::xml_document scratchDoc;
    int checked = 0;
    pugi::xml_node node = doc.DocumentElement();
    while (node && checked < 200) {
        pugi::xml_node scratch = scratchDoc.append_child("s");
        for (pugi::xml_attribute a = node.first_attribute(); a && checked < 200; a = a.next_attribute(), ++checked)
            checkValue(node, QString::fromUtf8(a.name()), true, scratch);
        for (pugi::xml_node c = node.first_child(); c && checked < 200; c = c.next_sibling(), ++checked)
            if (c.type() == pugi::node_element)
                checkValue(node, QString::fromUtf8(c.name()), false, scratch);
        // Depth first through the elements.
        pugi::xml_node next = node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
        while (!next && node) {
            next = node.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (!next)
                node = node.parent();
        }
        node = next;
    }
    return 0;
}
