// Reads a rule document from arbitrary bytes. A refused document leaves nothing behind; an accepted one writes
// itself back to a text that reads and writes again unchanged, and every sema produces its values over a small
// map without harm.
#include "core/errors/HandledException.h"
#include "data/rules/RuleDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

using namespace kivo;

namespace {

// Swallows whatever is reported to the error manager, so a reported error alone does not end a
// run; a failed check does so through abort.
class SilentErrors : public IErrorManager {
public:
    void HandleError(const QString&, const std::exception&) override { }
};

// Three records in each of two cursors; a field exists when its name ends in a digit from 1 to 3 or has no digit
// at its end, and reads a text made of its name and the record.
class SmallMap : public ISemaMapInterf {
public:
    // Not owned. It must be set before any look-up by sema id, because Find dereferences it
    // without a check.
    TRuleDocument* Document = nullptr;

    bool HasField(const QString& name) override
    {
        const QChar last = name.isEmpty() ? QChar() : name.back();
        // Only the last character counts: "Well", "Well2" and "Well12" exist, while "Well0",
        // "Well4" and an empty name do not.
        return !name.isEmpty() && (!last.isDigit() || (last >= QLatin1Char('1') && last <= QLatin1Char('3')));
    }
    TFieldType GetFieldType(const QString& name) override { return HasField(name) ? ftString : ftUnknown; }
    TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index) override
    {
        // The cursor chosen here stays current after the call; esUndef keeps the one already
        // selected.
        SelectDataSetForSource(pattern.Source);
        const QString name = MakeIndexedFieldName(pattern, index);
        if (!HasField(name))
            return frcNoField;
        if (Eof())
            return frcEmpty;
        // Varies the kind of text by name length and record, so semas meet numbers, lists,
        // booleans and plain names. A five-character name gives the list at record 0 (5 % 4 = 1),
        // "True" at record 1 and its own name at record 2.
        switch ((name.size() + m_position[m_current]) % 4) {
        case 0:
            text = QString::number(index + m_position[m_current]);
            break;
        case 1:
            text = QStringLiteral("1;2;3;4;");
            break;
        case 2:
            text = QStringLiteral("True");
            break;
        default:
            text = name;
        }
        return frcValue;
    }
    void First() override { m_position[m_current] = 0; }
    void Next() override { ++m_position[m_current]; }
    // Next does not stop at the end, so the position can pass 3 and the test has to be >=.
    bool Eof() override { return m_position[m_current] >= 3; }
    bool IsPerRecordSema(TSemaId id) override { return ContainsSemaId(PerWellSemaIds, id); }
    void SelectDataSetForSema(TSemaId id) override { m_current = IsPerRecordSema(id) ? 1 : 0; }
    void SelectDataSetForSource(TEvalSrc source) override
    {
        if (source != esUndef)
            m_current = source == esMeasDB ? 1 : 0;
    }
    bool SetFilter(const QString& field, const QString&, const QString&) override
    {
        // The filter values are ignored: the call picks the cursor from the field name and rewinds
        // it, so all three records stay visible.
        SelectDataSetForSource(EvalSrcOfFieldName(field));
        First();
        return !field.isEmpty();
    }
    void FirstRecord() override
    {
        m_current = 1;
        First();
    }
    void GetSemaTitle(TSemaId id, QString& title) override
    {
        if (TSema* sema = Find(id))
            sema->GetTitle(title);
    }
    void GetValue(TSemaId id, int index, TResultRecord& value) override
    {
        TSema* sema = Find(id);
        if (sema && id != SN_Unknown && GetSemaType(id) != tpArray)
            sema->GetValue(index, value);
        else
            value = TResultRecord();
    }
    TFieldReadCode GetValueText(QString& text, TSemaId id, int index) override
    {
        TResultRecord value;
        GetValue(id, index, value);
        // The caller's text is left untouched in this case.
        if (value.Kind == tpUndef)
            return frcEmpty;
        switch (value.Kind) {
        case tpInteger:
            text = QString::number(value.Integer);
            break;
        case tpDouble:
            text = QString::number(value.Double);
            break;
        default:
            text = value.Text;
        }
        return frcValue;
    }
    int GetIndexCount(TSemaId id) override
    {
        TSema* sema = Find(id);
        return sema ? sema->GetIndexCount() : 0;
    }
    void GetDBFieldName(TSemaId id, int index, TFldName& pattern) override
    {
        // The cast of a null pointer is null too, so an unknown id and a sema of another class
        // both end with an empty pattern.
        if (auto* sema = dynamic_cast<TDBFldSema*>(Find(id)))
            sema->GetFieldName(index, pattern);
        else
            pattern = TFldName();
    }

private:
    TSema* Find(TSemaId id) const
    {
        // The first sema with the id wins; a later duplicate is not reached through the map.
        for (const auto& sema : Document->Semas)
            if (sema->SemaId() == id)
                return sema.get();
        return nullptr;
    }

    int m_current = 0;
    // One position per cursor, so switching between them does not lose the other's place.
    int m_position[2] = {0, 0};
};

std::string written(const TRuleDocument& document)
{
    pugi::xml_document doc;
    document.SaveToXML(doc.append_child("DbMap"));
    std::ostringstream out;
    // Raw format adds no indentation, which the parse flags used below would otherwise read back
    // as text nodes.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static because the error manager keeps a pointer to it after this call returns.
    static SilentErrors silent;
    SetErrorManager(&silent);

    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata))
        return 0;
    // Declared before the document, so it is destroyed after the document that was handed its
    // address.
    SmallMap map;
    TRuleDocument document;
    map.Document = &document;
    if (!document.ReadFromXML(doc.document_element(), &map)) {
        if (!document.Semas.empty() || document.Tables)
            std::abort();
        return 0;
    }
    if (!document.Tables)
        std::abort();

    // The written form reads back to itself.
    const std::string text = written(document);
    pugi::xml_document again;
    if (!again.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata))
        std::abort();
    TRuleDocument reread;
    // No map is needed here, since the second document is only written and never evaluated.
    if (!reread.ReadFromXML(again.document_element(), nullptr) || written(reread) != text)
        std::abort();

    // Declared after the document, so it goes out of scope before the tables it points to are
    // freed.
    TScopedInstall<ITableList> tables(TableListInstance(), document.Tables.get());
    // A pass of its own, so every field sema is initialised before the first value is asked for.
    for (const auto& sema : document.Semas)
        if (auto* field = dynamic_cast<TDBFldSema*>(sema.get()))
            field->InitIndexCount();
    for (const auto& sema : document.Semas) {
        // Caps the work per sema: a count of 200 evaluates indexes 0 to 3, and a count of zero
        // evaluates none.
        const int count = std::min(sema->GetIndexCount(), 4);
        for (int i = 0; i < count; ++i) {
            TResultRecord value;
            sema->GetValue(i, value);
        }
        QString title;
        sema->GetTitle(title);
        sema->GetFixedDecimal();
    }
    return 0;
}
