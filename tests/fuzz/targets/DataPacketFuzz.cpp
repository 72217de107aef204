// Loads a data packet from arbitrary bytes. A packet that loads saves to one that loads to the same fields and
// values, and saves again to the same text; its rows browse and edit.
#include "data/ClientDataSet.h"
#include "tests/support/FuzzCheck.h"

#include <cmath>
#include <cstdint>

using namespace kivo;

namespace {

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    return a == b && a.typeId() == b.typeId();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TClientDataSet first;
    try {
        first.LoadFromXML(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EDatabaseError&) {
        return 0;
    }
    const QByteArray saved = first.SaveToXML();
    TClientDataSet second;
    bool loaded = true;
    try {
        second.LoadFromXML(saved);
    } catch (const EDatabaseError&) {
        loaded = false;
    }
    FUZZ_CHECK(loaded); // a packet of ours loads again
    FUZZ_CHECK(first.FieldDefs().size() == second.FieldDefs().size());
    FUZZ_CHECK(first.StoredRecordCount() == second.StoredRecordCount());
    for (int i = 0; i < first.FieldDefs().size(); ++i) {
        FUZZ_CHECK(first.FieldDefs()[i].Name == second.FieldDefs()[i].Name);
        FUZZ_CHECK(first.FieldDefs()[i].DataType == second.FieldDefs()[i].DataType);
    }
    for (qint64 r = 0; r < first.StoredRecordCount(); ++r)
        for (int i = 0; i < first.FieldDefs().size(); ++i)
            FUZZ_CHECK(sameValue(first.StoredValue(r, i), second.StoredValue(r, i)));
    FUZZ_CHECK(second.SaveToXML() == saved);

    second.First();
    while (!second.Eof())
        second.Next();
    // A row that lacks a required value loads as it is, but only a complete row posts.
    bool complete = second.RecordCount() > 0;
    for (int i = 0; complete && i < second.FieldCount(); ++i)
        complete = !second.FieldDefs()[i].Required || second.StoredValue(0, i).isValid();
    if (complete) {
        bool edited = true;
        try {
            second.First();
            second.Edit();
            for (int i = 0; i < second.FieldCount(); ++i)
                second.Fields(i).SetValue(second.Fields(i).Value());
            second.Post();
        } catch (const EDatabaseError&) {
            edited = false;
        }
        FUZZ_CHECK(edited); // every loaded value converts to its own field
    }
    return 0;
}
