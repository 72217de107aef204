#pragma once
// One calculation template: a settings document of the test-run scope under a header of name, description and
// kind, kept in the store of user, common or method templates. Loading and saving come with the template
// documents; until then a template carries its header only.

#include <QString>

namespace kivo {

enum TTemplateType : int { ttProtocol, ttMethod };

class TTemplateXMLFile {
public:
    TTemplateXMLFile(const QString& name, TTemplateType type)
        : Name(name)
        , TempType(type)
    { }
    virtual ~TTemplateXMLFile() = default;

    QString Name; // also the document name in its store
    QString Description;
    TTemplateType TempType = ttProtocol;
    bool HasCycles = false;
};

} // namespace kivo
