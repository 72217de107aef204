/*
 * Keeps a fit's parameters as an ordered list of names and values, found by index or by name
 * through IndexOf, with names unique regardless of case.
 */
#include "curvefit/FitParamTable.h"

#include <limits>

namespace kivo::cf {

bool TFitParamTable::AddParameter(const QString& name, double value, int index)
{
    if (IndexOf(name) >= 0)
        return false;
    // An index equal to the count also appends; a smaller one shifts the later entries up.
    if (index < 0 || index >= int(m_entries.size()))
        m_entries.append(Entry {name, value});
    else
        m_entries.insert(m_entries.begin() + index, Entry {name, value});
    return true;
}

void TFitParamTable::RemoveAt(int index)
{
    // The index must be valid, as it is not checked here.
    m_entries.erase(m_entries.begin() + index);
}

int TFitParamTable::IndexOf(const QString& name) const
{
    // Case folding keeps the length of a name, so only names of equal length need comparing.
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name.size() == name.size() && m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString TFitParamTable::GetName(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[index].name : QString();
}

double TFitParamTable::GetValue(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[index].value : std::numeric_limits<double>::quiet_NaN();
}

double TFitParamTable::GetValueByName(const QString& name) const
{
    // An unknown name gives index -1, which GetValue turns into NaN.
    return GetValue(IndexOf(name));
}

bool TFitParamTable::Rename(const QString& oldName, const QString& newName)
{
    const int i = IndexOf(oldName);
    if (i < 0 || newName.isEmpty())
        return false;
    const int clash = IndexOf(newName);
    // A match with the entry itself is allowed, so "ec50" can become "EC50".
    if (clash >= 0 && clash != i)
        return false;
    m_entries[i].name = newName;
    return true;
}

} // namespace kivo::cf
