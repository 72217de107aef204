// A run's stored settings document read back with pugixml, for tests that save a run and check what was written.
#pragma once

#include "settings/SettingsContracts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

namespace kivo::test {

// False when the run has no stored settings or they do not parse.
inline bool LoadStoredRunSettings(int32_t run, pugi::xml_document& document)
{
    const std::optional<QStringList> lines = GetKivoFormSettings()->GetTestRunSettingsText(QString::number(run));
    if (!lines)
        return false;
    const QByteArray text = lines->join(QLatin1Char('\n')).toUtf8();
    return bool(document.load_buffer(text.constData(), size_t(text.size())));
}

// The stored run's group as "Name=Value" pairs in document order; empty when there is none.
inline QStringList StoredGroup(int32_t run, const QString& id, QString* objectClass = nullptr)
{
    pugi::xml_document document;
    if (!LoadStoredRunSettings(run, document))
        return {};
    QStringList values;
    const QByteArray wanted = id.toUtf8();
    for (const pugi::xpath_node& found : document.select_nodes("//Object")) {
        const pugi::xml_node object = found.node();
        if (wanted != object.attribute("ID").value())
            continue;
        if (objectClass)
            *objectClass = QString::fromUtf8(object.attribute("ObjectClass").value());
        for (pugi::xml_node a = object.child("Attribute"); a; a = a.next_sibling("Attribute"))
            values << QString::fromUtf8(a.child_value("Name")) + QLatin1Char('=')
                    + QString::fromUtf8(a.child_value("Value"));
    }
    return values;
}

// The ids of the stored run's groups of one object class.
inline QStringList StoredIdsOfClass(int32_t run, const char* objectClass)
{
    pugi::xml_document document;
    if (!LoadStoredRunSettings(run, document))
        return {};
    QStringList ids;
    for (const pugi::xpath_node& found : document.select_nodes("//Object"))
        if (QByteArray(objectClass) == found.node().attribute("ObjectClass").value())
            ids << QString::fromUtf8(found.node().attribute("ID").value());
    return ids;
}

} // namespace kivo::test
