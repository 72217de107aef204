#pragma once
// What the fuzz targets of the program's XML share: the text of a node to compare, and an error manager that lets
// the reports of unreadable values go.

#include "core/errors/HandledException.h"

#include <pugixml.hpp>

#include <sstream>
#include <string>

namespace kivo::test {

inline std::string XmlText(pugi::xml_node node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

class QuietErrors : public IErrorManager {
public:
    void HandleError(const QString&, const std::exception&) override { }
};

} // namespace kivo::test
