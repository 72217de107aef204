/*
 * Translates fitter error codes into fit states and keeps named fit parameters in two lists, a
 * full one and a display one. Adding and renaming work on both lists, while the count, name and
 * value lookups read whichever list is selected, so an index holds only for that selection.
 */
#include "model/CurveFitInterface.h"

#include <limits>

namespace kivo {

uint8_t FitErrorToFitState(uint8_t code)
{
    // Codes 1 to 4 move up by six, but 5 gives 3 and 6 gives 11, so no single offset would do.
    switch (code) {
    case 1:
        return 7;
    case 2:
        return 8;
    case 3:
        return 9;
    case 4:
        return 10;
    case 5:
        return 3;
    case 6:
        return 11;
    default:
        return 0;
    }
}

namespace {

template <class List> int indexOfName(const List& list, const QString& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

TParameterTable::TParameterTable(TFitType fitType)
    : m_fitType(fitType)
{ }

bool TParameterTable::AddParameter(const QString& name, bool show, double value, int index)
{
    // Searching the full list is enough, since a name enters the display list only together with
    // the full one.
    if (indexOfName(m_full, name) >= 0)
        return false;
    if (index < 0 || index > int(m_full.size()))
        index = int(m_full.size());
    m_full.insert(m_full.begin() + index, Entry {name, TDoubleObj(value)});
    // The index does not apply here: shown entries stay in the order they were added.
    if (show)
        m_display.push_back(Entry {name, TDoubleObj(value)});
    return true;
}

int TParameterTable::GetCount() const
{
    return int(current().size());
}

QString TParameterTable::GetName(int index) const
{
    const auto& list = current();
    return index >= 0 && index < int(list.size()) ? list[size_t(index)].name : QString();
}

double TParameterTable::GetValue(int index) const
{
    const auto& list = current();
    return index >= 0 && index < int(list.size()) ? list[size_t(index)].value.Value
                                                  : std::numeric_limits<double>::quiet_NaN();
}

double TParameterTable::GetValueByName(const QString& name) const
{
    const auto& list = current();
    int i = indexOfName(list, name);
    return i >= 0 ? list[size_t(i)].value.Value : std::numeric_limits<double>::quiet_NaN();
}

bool TParameterTable::Rename(const QString& oldName, const QString& newName)
{
    int full = indexOfName(m_full, oldName);
    int display = indexOfName(m_display, oldName);
    if ((full < 0 && display < 0) || newName.isEmpty())
        return false;
    // Another entry of that name (a change of case of the entry itself is fine).
    int clashFull = indexOfName(m_full, newName);
    int clashDisplay = indexOfName(m_display, newName);
    // Both lists are checked before either is written, so a refused rename leaves both unchanged.
    if ((clashFull >= 0 && clashFull != full) || (clashDisplay >= 0 && clashDisplay != display))
        return false;
    if (full >= 0)
        m_full[size_t(full)].name = newName;
    if (display >= 0)
        m_display[size_t(display)].name = newName;
    return true;
}

} // namespace kivo
