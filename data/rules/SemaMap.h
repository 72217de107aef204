#pragma once
// The semantic maps: they read the rule document "DbMap" and answer value requests by protocol parameter id.
// TTestrunSMMap is the one program-wide map without dataset; its callers take the fixed items (database and table
// names) and the field names of parameters from it. TEvalSMMap serves one opening of a test run: it opens the
// run's measurement table and its record of the test-run table and evaluates every id over them.
//
// The map owns the semas, the semas own their rules, and the rules read fields back through ISemaMapInterf. Field
// reads never raise; they answer a TFieldReadCode. Every filter the maps set is a structured dbase::Filter, and the
// record of the run is fetched with a structured select: no statement or filter text is built from values of the
// rule document or of the database.
//
// Maps are used on the main thread; they have no lock.

#include "core/DALInterface.h"
#include "core/Manager.h"
#include "core/SemaIds.h"
#include "core/TypeDefs.h"
#include "data/DataSet.h"
#include "data/dbase/Filter.h"
#include "data/rules/LookupTables.h"
#include "data/rules/RuleDocument.h"
#include "data/rules/SemaMapInterf.h"
#include "data/rules/Semas.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <pugixml.hpp>

#include <array>
#include <memory>
#include <vector>

namespace kivo {

class TParameter;
class TXMLDocument;

// The rule document of that name from the database "DBMapping" (session "Default", white space kept); none when
// the document or the database is not there. The map works on its DocumentElement.
std::unique_ptr<TXMLDocument> GetMappingDocument(const QString& docName = QStringLiteral("DbMap"));

// One dataset under a map; owns it and hands it to the data access layer's CloseDataSet when destroyed. Field
// reads resolve each (pattern, index) to a column once.
class TDSWrapper {
public:
    // Moves the dataset to its first record.
    TDSWrapper(std::unique_ptr<TDataSet> dataset, IDALInterface* layer);
    ~TDSWrapper();
    TDSWrapper(const TDSWrapper&) = delete;
    TDSWrapper& operator=(const TDSWrapper&) = delete;

    TDataSet* DataSet() const { return m_dataset.get(); }
    void First();
    void Next();
    bool Eof() const;
    // Sets the filter, switches filtering on and moves to the first record; the empty filter removes it. Raises
    // EDatabaseError when the dataset refuses it.
    void SetFilter(const dbase::Filter& filter);

    bool HasField(const QString& fieldName) const;
    TFieldType GetFieldType(const QString& fieldName) const;
    // The column of the pattern's field for the index; -1 when the dataset has none.
    int Column(const TFldName& pattern, int index);
    // The columns of the pattern's field for the indexes 0 to count - 1, looked up once for every record.
    const std::vector<int>& Columns(const TFldName& pattern, int count);
    // 2 without such field; 3 for a null field (value invalid); 5 with the value; 1 on an exception.
    TFieldReadCode GetFieldVariant(QVariant& value, const TFldName& pattern, int index);
    // As GetFieldVariant; the text on 3 (empty) and 5.
    TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index);
    // The stored number: numeric fields by value, text fields parsed in the stored "." form whatever the
    // program's decimal separator. 3 also for a text that is no number; the target is written on 5 only.
    TFieldReadCode GetFieldFloat(double& value, const TFldName& pattern, int index);
    // As GetFieldFloat; a value at or below the reader's "missing" mark becomes NaN.
    TFieldReadCode GetFieldFloatNaN(double& value, const TFldName& pattern, int index);
    TFieldReadCode GetColumnFloatNaN(double& value, int column) const;

private:
    TFieldReadCode ReadFloat(double& value, int column) const;

    std::unique_ptr<TDataSet> m_dataset;
    IDALInterface* m_layer;
    QHash<QPair<QString, int>, std::vector<int>> m_columns; // (name, index position) -> column per index
};

// The reader writes this value (or less) for a value it did not measure.
inline constexpr double kMissingValueMark = -1e9;

class TSemaMap : public TNoRefCountInterfacedObject, public ISemaMapInterf {
public:
    ~TSemaMap() override;
    TSemaMap(const TSemaMap&) = delete;
    TSemaMap& operator=(const TSemaMap&) = delete;

    const QString& DatabaseName() const { return m_dbName; }
    const QString& ParamTableName() const { return m_paramTableName; }
    // The first sema of the id; nil when the id has none.
    TSema* FindSema(TSemaId id) const;
    // The semas in document order.
    const std::vector<std::unique_ptr<TSema>>& Semas() const { return m_document.Semas; }

    bool HasField(const QString& fieldName) override;
    TFieldType GetFieldType(const QString& fieldName) override;
    TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index) override;
    void First() override;
    void Next() override;
    bool Eof() override;
    bool IsPerRecordSema(TSemaId id) override;
    bool SetFilter(const QString& fieldName, const QString& op, const QString& value) override;
    void FirstRecord() override;
    void GetSemaTitle(TSemaId id, QString& title) override;
    void GetValue(TSemaId id, int index, TResultRecord& value) override;
    TFieldReadCode GetValueText(QString& text, TSemaId id, int index) override;
    int GetIndexCount(TSemaId id) override;
    void GetDBFieldName(TSemaId id, int index, TFldName& pattern) override;

    // The values of an array id (SM_MeasValues: one per cycle of the current record; SM_WellScanValues: the
    // scan points of the index); empty for any other id or an id without sema. Measurement values the engine
    // cannot read (a damaged field) read as NaN; their positions go to *unreadable when asked for.
    virtual void GetArrayValues(
        TSemaId id, int count, TDArray& values, int index, std::vector<int>* unreadable = nullptr);
    TDArray GetArrayValue(TSemaId id, int count, int index = 0, std::vector<int>* unreadable = nullptr);
    TResultRecord ValueOf(TSemaId id, int index = 0);
    int32_t GetIntValue(TSemaId id, int index = 0);
    QString GetStringValue(TSemaId id, int index = 0);
    double GetDoubleValue(TSemaId id, int index = 0);
    TMessTypID GetMessTypIdValue(TSemaId id, int index = 0);
    TGridTypes GetGridTypeValue(TSemaId id, int index = 0);
    // Removes the filter of the current cursor.
    virtual void ClearFilter();

protected:
    TSemaMap();
    // Reads the semas of the root element and the two names; false (reported) for a refused document.
    bool Load(pugi::xml_node root, QString* error);
    // Sets the structured filter on the current cursor; raises what the dataset raises.
    void SetFilterObject(const dbase::Filter& filter);
    TDSWrapper* Current() const { return m_current; }
    void SetCurrent(TDSWrapper* cursor) { m_current = cursor; }
    std::unique_ptr<TTableList> TakeTables() { return std::move(m_document.Tables); }

    IDALInterface* m_layer = nullptr;

private:
    TDSWrapper* m_current = nullptr;
    QString m_dbName;
    QString m_paramTableName;
    TRuleDocument m_document;
    std::array<TSema*, SemaIdCount> m_byId {}; // the first sema of each id
};

// The program-wide map: fixed items and field names; no cursor.
class TTestrunSMMap : public TSemaMap {
public:
    // None (reported) when the document is refused. Installs its lookup table list as the program-wide one when
    // there is none yet, and removes it again before freeing it.
    static std::unique_ptr<TTestrunSMMap> Create(pugi::xml_node root);
    ~TTestrunSMMap() override;

    void SelectDataSetForSema(TSemaId) override { }
    void SelectDataSetForSource(TEvalSrc) override { }

private:
    TTestrunSMMap() = default;
    std::unique_ptr<TTableList> m_tables;
};

// The map of one opening of a test run, over its measurement table and its record of the test-run table.
class TEvalSMMap : public TSemaMap {
public:
    // None when the document is refused, when the measurement table cannot be opened or when the test-run table
    // does not hold exactly one record of the run; the failure is reported once, naming the run.
    static std::unique_ptr<TEvalSMMap> Create(pugi::xml_node root, int testRunNo);
    // Removes both filters and closes both datasets before the semas go.
    ~TEvalSMMap() override;

    int TestRunNo() const { return m_testRunNo; }

    TFieldReadCode GetFieldText(QString& text, const TFldName& pattern, int index) override;
    void SelectDataSetForSema(TSemaId id) override;
    void SelectDataSetForSource(TEvalSrc source) override;
    // Reports a filter that cannot be set to the error manager.
    bool SetFilter(const QString& fieldName, const QString& op, const QString& value) override;
    void FirstRecord() override;
    // The filters of both cursors.
    void ClearFilter() override;

    // Every field sema computes its index count through the open cursors and forgets its values.
    void InitIndexCounts();
    void ClearValueCaches();
    // The measurement table's row number of a chromatic and channel (both from 0): rows go 1, 2, ... by
    // chromatic, and a second channel follows all chromatics of the first.
    int ChannelRowNumber(int chromatic, int channel);
    // The channel field of SM_Channel equal to ChannelRowNumber.
    dbase::Filter BuildChannelFilter(int chromatic, int channel);
    bool FilterChannel(int chromatic, int channel);
    // The rows of cycle times ("t") and of a second value per cycle ("C").
    bool FilterTimeRows();
    bool FilterCycleValueRows();
    bool FilterWell(const QString& wellName);
    int GetNoOfChroma();
    bool HasInjections();
    // The protocol parameter of a field sema with all its index values; nil for SN_Unknown, array ids, item semas
    // and ids without sema.
    std::unique_ptr<TParameter> CreateParameter(TSemaId id);

    TDSWrapper* MeasCursor() const { return m_meas.get(); }
    TDSWrapper* ParamCursor() const { return m_param.get(); }

private:
    TEvalSMMap() = default;
    // Sets the filter on the measurement cursor; reports and answers false when it cannot be set.
    bool FilterMeas(const dbase::Filter& filter);
    QString FieldOf(TSemaId id);

    int m_testRunNo = 0;
    std::unique_ptr<TDSWrapper> m_meas;
    std::unique_ptr<TDSWrapper> m_param;
};

// The program-wide map, created from "DbMap" on first use; nil while the document cannot be fetched (the next
// call tries again).
TManagerInstance<TTestrunSMMap>& TestrunSemaMapInstance();
TTestrunSMMap* GetTestrunSemaMap();
// Frees the program-wide map and its lookup tables (program end, tests); the next call creates it anew.
void FreeTestrunSemaMap();

} // namespace kivo
