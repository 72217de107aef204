// Reads settings documents from arbitrary bytes, as the settings text of an imported run brings them: the values
// of every object of a scope document and the entries of a defaults document. Whatever reads, written into a new
// scope document and stored, reads back the same; and the tree operations of a save run on the document itself.
#include "core/StringUtils.h"
#include "core/XmlValues.h"
#include "core/settings/SettingsDocuments.h"
#include "tests/support/FuzzCheck.h"
#include "tests/support/FuzzXml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace kivo;

namespace {

constexpr int kMaxObjects = 16;

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (VarTypeOf(a) != VarTypeOf(b))
        return false;
    if (VarTypeOf(a) == varDouble && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return SettingValueText(a) == SettingValueText(b);
}

// What a new object written with these values holds: one entry per name in the order of first appearance, the
// last value of the name; an unassigned value adds no entry, and a database null reads back unassigned.
TSVArray expectedAfterWrite(const TSVArray& values)
{
    TSVArray expected;
    for (const TSettingValue& v : values) {
        const QVariant value = VarTypeOf(v.Value) == varNull ? QVariant() : v.Value;
        auto it
            = std::find_if(expected.begin(), expected.end(), [&](const TSettingValue& e) { return e.Name == v.Name; });
        if (it != expected.end())
            it->Value = value;
        else if (v.Value.isValid())
            expected.push_back({v.Name, value});
    }
    return expected;
}

void checkRoundTrip(const TSVArray& values)
{
    const TIDString id {QStringLiteral("7"), QStringLiteral("C:\\Data\\")};
    TXMLDocument written;
    InitScopeDocument(written.Document(), stTestrun);
    FUZZ_CHECK(WriteScopeValues(written, stTestrun, id, QStringLiteral("Object_7"), QStringLiteral("TClass"), values));
    TXMLDocument read;
    FUZZ_CHECK(read.LoadFromText(written.SaveToText()));
    const TSVArray got = ReadScopeValues(read, stTestrun, id.ID1, QStringLiteral("Object_7"), QString());
    const TSVArray expected = expectedAfterWrite(values);
    FUZZ_CHECK(got.size() == expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        FUZZ_CHECK(got[i].Name == expected[i].Name);
        FUZZ_CHECK(sameValue(got[i].Value, expected[i].Value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static test::QuietErrors quiet;
    SetErrorManager(&quiet);
    TXMLDocument document;
    if (!document.LoadFromText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;

    for (const auto& entry : ReadDefaultsDocument(document))
        checkRoundTrip(entry->Values());

    // Every object of every instance, read under each scope (only the document's own scope gives values).
    int objects = 0;
    const pugi::xml_node root = document.DocumentElement();
    for (pugi::xml_node setting : root.children()) {
        if (!setting.attribute("ID1"))
            continue;
        const TIDString id {FromXml(setting.attribute("ID1").value()), FromXml(setting.attribute("ID2").value())};
        for (pugi::xml_node object : setting.children("Object")) {
            if (++objects > kMaxObjects)
                break;
            const QString objectId = FromXml(object.attribute("ID").value());
            for (int s = stCommon; s <= stNone; ++s) {
                const TSVArray values = ReadScopeValues(document, TSettingsType(s), id.ID1, objectId, QString());
                checkRoundTrip(values);
                // A save of the object into the document it came from.
                auto copy = CopyDocument(document);
                if (ClearScopeSetting(*copy, TSettingsType(s), id.ID1))
                    FUZZ_CHECK(WriteScopeValues(*copy, TSettingsType(s), id, objectId, QString(), values));
                RemoveScopeObject(*copy, id.ID1, objectId);
            }
        }
    }
    return 0;
}
