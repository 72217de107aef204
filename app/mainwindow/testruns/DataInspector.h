#pragma once
// The data inspector's content: the raw fields of one test-run record, by name, each value as text. A service view
// of the test-run manager window; it owns the record's dataset and closes it when it goes.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace kivo {

class TDataSet;

class TDataInspector {
public:
    // dataset: the run's record as GetTestRunRecord answers it; nil is an inspector without fields.
    TDataInspector(int32_t testRunNo, std::unique_ptr<TDataSet> dataset);
    ~TDataInspector();
    TDataInspector(const TDataInspector&) = delete;
    TDataInspector& operator=(const TDataInspector&) = delete;

    int32_t TestRunNo() const { return m_testRunNo; }
    // "Test run No.: " + number.
    QString Title() const;
    // Every field name in field order; none when the dataset is missing or not open.
    QStringList FieldNames() const { return m_fieldNames; }
    // The field's value as text; empty for no field, a closed dataset, or a value that cannot be read or shown as
    // text.
    QString FieldValue(int field) const;

private:
    int32_t m_testRunNo = 0;
    std::unique_ptr<TDataSet> m_dataset;
    QStringList m_fieldNames;
};

} // namespace kivo
