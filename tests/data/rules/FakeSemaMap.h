#pragma once
// A semantic map for the rule tests: two in-memory cursors (the test run's parameter record and its measurement
// records) with filters, the semas of a rule document read over it, and value texts that a test sets directly.

#include "data/rules/RuleDocument.h"
#include "data/rules/SemaMapInterf.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kivo::test {

class FakeSemaMap : public ISemaMapInterf {
public:
    using Record = std::vector<std::optional<QString>>; // nullopt: a null field

    struct Cursor {
        QStringList Fields;
        std::vector<Record> Records;
        int Position = 0; // among the records that pass the filter
        QString FilterField;
        QString FilterValue;

        std::vector<const Record*> Visible() const;
    };

    FakeSemaMap();

    // Reads a rule document (its root element's text) with this map as the semas' map; false on refusal.
    bool Load(const QString& documentText, QString* error = nullptr);
    TRuleDocument& Document() { return m_document; }
    // The first sema of the id, or nil.
    TSema* FindSema(TSemaId id) const;

    // One record in the parameter cursor: pairs of field name and text.
    void SetParamRecord(const std::vector<std::pair<QString, std::optional<QString>>>& fields);
    void SetMeasTable(const QStringList& fields, const std::vector<Record>& records);
    // A value text that GetValueText gives for the id at the index, ahead of any sema.
    void SetValueText(TSemaId id, int index, const QString& text) { m_valueTexts[{id, index}] = text; }
    void SetFilterFails(bool fails) { m_filterFails = fails; }

    Cursor Param;
    Cursor Meas;
    Cursor* Current = nullptr;
    int FirstRecordCalls = 0;

    bool HasField(const QString& fieldName) override;
    TFieldType GetFieldType(const QString& fieldName) override;
    TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index) override;
    void First() override;
    void Next() override;
    bool Eof() override;
    bool IsPerRecordSema(TSemaId id) override;
    void SelectDataSetForSema(TSemaId id) override;
    void SelectDataSetForSource(TEvalSrc source) override;
    bool SetFilter(const QString& fieldName, const QString& op, const QString& value) override;
    void FirstRecord() override;
    void GetSemaTitle(TSemaId id, QString& title) override;
    void GetValue(TSemaId id, int index, TResultRecord& value) override;
    TFieldReadCode GetValueText(QString& text, TSemaId id, int index) override;
    int GetIndexCount(TSemaId id) override;
    void GetDBFieldName(TSemaId id, int index, TFldName& pattern) override;

private:
    TRuleDocument m_document;
    std::map<std::pair<int, int>, QString> m_valueTexts;
    bool m_filterFails = false;
};

// The text of a document built from a rule list's inner XML for one field sema of the id, with the standard
// items (decimal separator ".") and no tables.
QString FieldSemaDocument(const char* semaId, const QString& rules);
// A rule element of the written form.
QString RuleXml(const char* key, const char* classType, const QString& children);
// "<Name>text</Name>".
QString Elem(const char* name, const QString& text);
// A standard source over a field ("SourceName", index position, source).
QString StdSource(const char* key, const char* field, int indexPos, const char* evalSource);

} // namespace kivo::test
