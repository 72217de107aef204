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

// U+0000 is no XML character: a reference to it would end the value where it stands, and saving would lose the
// rest. Such a document is refused; a reference that only looks like one (in CDATA, escaped) stays text.
TEST(XMLDocument, ReferenceToNulIsRefusedNotCut)
{
    const QByteArray utf16
        = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"<a>&#0;b</a>"), 2 * 12);
    for (const QByteArray& text : {QByteArray("<a>&#0;b</a>"), QByteArray("<a x=\"c&#x00;d\"/>"),
             QByteArray("<r><a>ok</a><a>&#000;</a></r>"), utf16}) {
        SCOPED_TRACE(text.toStdString());
        TXMLDocument doc;
        QString error;
        EXPECT_FALSE(doc.LoadFromText(text, &error));
        EXPECT_TRUE(error.contains(QLatin1String("U+0000"))) << error.toStdString();
        EXPECT_FALSE(doc.DocumentElement());
    }
    const struct {
        const char* text;
        const char* value;
    } kept[] = {
        {"<a><![CDATA[&#0;b]]></a>", "&#0;b"},
        {"<a>&amp;#0;b</a>", "&#0;b"},
        {"<a>&#10;b</a>", "\nb"},
        {"<a>&#x0B;</a>", "\x0b"},
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(k.text);
        TXMLDocument doc;
        ASSERT_TRUE(doc.LoadFromText(k.text));
        EXPECT_STREQ(doc.DocumentElement().text().get(), k.value);
        TXMLDocument again;
        ASSERT_TRUE(again.LoadFromText(doc.SaveToText()));
        EXPECT_STREQ(again.DocumentElement().text().get(), k.value);
    }
}
