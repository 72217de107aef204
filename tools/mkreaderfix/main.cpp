// mkreaderfix: writes a reader installation for the tests and the demo.

#include "tools/mkreaderfix/Generator.h"

#include <QLoggingCategory>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The program's debug lines (the installation root it reads back) are no output of the generator.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    std::vector<std::string> args(argv + 1, argv + argc);
    kivo::fix::GeneratorOptions options;
    std::string error;
    if (!kivo::fix::ParseOptions(args, &options, &error)) {
        std::fprintf(stderr, "mkreaderfix: %s\n%s", error.c_str(), kivo::fix::UsageText().c_str());
        return 2;
    }
    if (!kivo::fix::Generate(options, &error)) {
        std::fprintf(stderr, "mkreaderfix: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
