#pragma once
// The parameter table of a fit result. Every parameter is shown, so the full and the display list hold the
// same entries; the switch between them is kept because callers select a list.

#include "model/CurveFitInterface.h"

#include <QVarLengthArray>

namespace kivo::cf {

class TFitParamTable : public IFitParameterTable {
public:
    TFitParamTable(TFitType fitType, TCurveFitResult* owner)
        : m_fitType(fitType)
        , m_owner(owner)
    { }

    // False when the name is present already (case ignored). Appends at -1 or an index beyond the end.
    bool AddParameter(const QString& name, double value, int index = -1);
    void RemoveAt(int index);
    void Reserve(int count) { m_entries.reserve(count); }
    void SetNameAt(int index, const QString& name) { m_entries[index].name = name; }
    void SetValueAt(int index, double value) { m_entries[index].value = value; }
    int IndexOf(const QString& name) const;
    void SetOwner(TCurveFitResult* owner) { m_owner = owner; }

    int GetCount() const override { return int(m_entries.size()); }
    TFitType GetFitType() const override { return m_fitType; }
    QString GetName(int index) const override;
    double GetValue(int index) const override;
    double GetValueByName(const QString& name) const override;
    bool Rename(const QString& oldName, const QString& newName) override;
    int GetState() const override { return 0; }
    bool IsDisplayList() const override { return m_display; }
    void SelectDisplayList(bool display) override { m_display = display; }
    TCurveFitResult* GetFitObject() override { return m_owner; }

private:
    struct Entry {
        QString name;
        double value;
    };
    // In place up to a 4-parameter table with seven ECx entries, so a fit allocates none.
    QVarLengthArray<Entry, 12> m_entries;
    TFitType m_fitType;
    TCurveFitResult* m_owner;
    bool m_display = false;
};

} // namespace kivo::cf
