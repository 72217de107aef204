/*
 * Takes the field names once, at construction, from a dataset that is open, and later answers
 * values by position in that name list. The dataset is owned until destruction, where the data
 * access layer closes it if there is one, else it closes itself.
 */
#include "app/mainwindow/testruns/DataInspector.h"

#include "core/DALInterface.h"
#include "data/DataSet.h"

#include <exception>

namespace kivo {

TDataInspector::TDataInspector(int32_t testRunNo, std::unique_ptr<TDataSet> dataset)
    : m_testRunNo(testRunNo)
    , m_dataset(std::move(dataset))
{
    if (m_dataset && m_dataset->Active())
        for (const TFieldDef& field : m_dataset->FieldDefs())
            m_fieldNames << field.Name;
}

TDataInspector::~TDataInspector()
{
    if (!m_dataset)
        return;
    // An exception that leaves a destructor ends the program, so a failing close is caught here.
    try {
        if (IDALInterface* dal = GetDALInterface())
            dal->CloseDataSet(m_dataset);
        else
            m_dataset->Close();
    } catch (const std::exception&) {
        // Closing a record that is already gone has nothing left to do.
    }
}

QString TDataInspector::Title() const
{
    return QStringLiteral("Test run No.: %1").arg(m_testRunNo);
}

QString TDataInspector::FieldValue(int field) const
{
    // The range is that of the collected names: a dataset not open at construction left none, so
    // every index is refused.
    if (!m_dataset || field < 0 || field >= m_fieldNames.size())
        return {};
    try {
        if (!m_dataset->Active() || m_dataset->FieldDefs()[field].DataType == ftUnknown)
            return {};
        const QString text = m_dataset->FieldText(field);
        // Bytes that are no text (a binary memo) are not shown.
        for (const QChar c : text)
            if (c.isNull() || (c.category() == QChar::Other_Control && c != u'\r' && c != u'\n' && c != u'\t')
                || c == QChar::ReplacementCharacter)
                return {};
        return text;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace kivo
