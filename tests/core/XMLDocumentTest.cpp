#include "core/XMLDocument.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(XMLDocument, LineBreaksInTextSurviveSaveAndLoad)
{
    const char* const texts[] = {"one\r\ntwo", "cr\ronly", "\r\n", "lf\nonly", "tab\tand blanks  "};
    for (const char* value : texts) {
        SCOPED_TRACE(value);
        TXMLDocument doc;
        pugi::xml_node root = doc.Document().append_child("Settings");
        root.append_child("Comment").text() = value;
        root.append_attribute("Comment") = value;
        TXMLDocument loaded;
        ASSERT_TRUE(loaded.LoadFromText(doc.SaveToText()));
        EXPECT_STREQ(loaded.DocumentElement().child("Comment").text().get(), value);
        EXPECT_STREQ(loaded.DocumentElement().attribute("Comment").value(), value);
        EXPECT_EQ(loaded.SaveToText(), doc.SaveToText());
    }
    // A section that cannot hold a character reference keeps its text as it is.
    TXMLDocument doc;
    doc.Document().append_child("r").append_child(pugi::node_cdata).set_value("a\r\nb");
    EXPECT_TRUE(doc.SaveToText().endsWith("<r><![CDATA[a\r\nb]]></r>"));
}

// A reference to a character XML does not allow is refused, however it is written: U+0000 would end the value
// where it stands (and saving would lose the rest), a reference beyond 32 bits would wrap around to another
// character, a surrogate or a code point beyond U+10FFFF would be kept as bytes that are no UTF-8. A reference that
// only looks like one (in CDATA, escaped, an upper-case X, without its semicolon) stays text.
TEST(XMLDocument, ReferencesToCharactersXmlDoesNotAllowAreRefusedNotCut)
{
    const QByteArray utf16
        = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"<a>&#0;b</a>"), 2 * 12);
    const struct {
        QByteArray text;
        const char* named;
    } refused[] = {
        {"<a>&#0;b</a>", "U+0000"},
        {"<a x=\"c&#x00;d\"/>", "U+0000"},
        {"<r><a>ok</a><a>&#000;</a></r>", "U+0000"},
        {utf16, "U+0000"},
        {"<a>&#4294967296;b</a>", "beyond U+10FFFF"}, // 2^32: wraps around to U+0000
        {"<a>&#4294967361;</a>", "beyond U+10FFFF"}, // 2^32 + 65: wraps around to "A"
        {"<a>&#x100000041;</a>", "beyond U+10FFFF"},
        {"<a x=\"&#x100000000;\"/>", "beyond U+10FFFF"},
        {"<a>&#99999999999999999999999999999999;</a>", "beyond U+10FFFF"},
        {"<a>&#xD800;</a>", "U+D800"},
        {"<a>&#xdfff;</a>", "U+DFFF"},
        {"<a>&#55296;&#56320;</a>", "U+D800"}, // a surrogate pair is no character either
        {"<a>&#xFFFE;</a>", "U+FFFE"},
        {"<a>&#65535;</a>", "U+FFFF"},
        {"<a>&#x110000;</a>", "beyond U+10FFFF"},
        {"<a>&#1114112;</a>", "beyond U+10FFFF"},
        {"<a>&#x0000000000000000000110000;</a>", "beyond U+10FFFF"},
        {"<a>ok &#65; then &#x0;</a>", "U+0000"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        TXMLDocument doc;
        QString error;
        EXPECT_FALSE(doc.LoadFromText(r.text, &error));
        EXPECT_TRUE(error.contains(QLatin1String(r.named))) << error.toStdString();
        EXPECT_FALSE(doc.DocumentElement());
    }
    const struct {
        const char* text;
        const char* value;
    } kept[] = {
        {"<a><![CDATA[&#0;b]]></a>", "&#0;b"},
        {"<a>&amp;#0;b</a>", "&#0;b"},
        {"<a>&#38;#0;b</a>", "&#0;b"},
        {"<a>&#10;b</a>", "\nb"},
        {"<a>&#x0B;</a>", "\x0b"}, // pugixml writes a control character so itself
        {"<a>&#x0000000041;&#00066;</a>", "AB"},
        {"<a>&#xD7FF;&#xE000;&#xFFFD;</a>", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
        {"<a>&#x10000;&#1114111;</a>", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"<a>&#X0;</a>", "&#X0;"},
        {"<a>&#0</a>", "&#0"},
        {"<a>&#;&#x;</a>", "&#;&#x;"},
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(k.text);
        TXMLDocument doc;
        QString error;
        ASSERT_TRUE(doc.LoadFromText(k.text, &error)) << error.toStdString();
        EXPECT_STREQ(doc.DocumentElement().text().get(), k.value);
        TXMLDocument again;
        ASSERT_TRUE(again.LoadFromText(doc.SaveToText(), &error)) << error.toStdString();
        EXPECT_STREQ(again.DocumentElement().text().get(), k.value);
        EXPECT_EQ(again.SaveToText(), doc.SaveToText());
    }
}
