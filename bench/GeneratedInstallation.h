#pragma once
// A generated reader installation in a temporary folder with the program's paths over it, for the benchmarks that
// open or list runs as the program does.

#include "core/GlobalPaths.h"
#include "tools/kivo-dump/RunDump.h"
#include "tools/mkreaderfix/Generator.h"

#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>

namespace kivo::bench {

class GeneratedInstallation {
public:
    // `change` may alter the written files (given the root folder) before the paths are set over them.
    explicit GeneratedInstallation(fix::GeneratorOptions options,
        const std::function<bool(const std::string& root, std::string* error)>& change = {})
    {
        const std::string root = m_dir.path().toStdString() + "/root";
        options.out = root;
        std::string error;
        if (!m_dir.isValid() || !fix::Generate(options, &error) || (change && !change(root, &error))) {
            m_error = "cannot write the installation: " + error;
            return;
        }
        m_installation.emplace(QString::fromStdString(root), QStringLiteral("Operator1"));
        if (!m_installation->Ok()) {
            m_error = m_installation->Error().toStdString();
            return;
        }
        LoadIniFile();
        ReaderShortId = QStringLiteral("HA1");
    }
    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    std::optional<dump::ScopedInstallation> m_installation;
    std::string m_error;
};

} // namespace kivo::bench
