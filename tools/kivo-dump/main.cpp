// kivo-dump: maps one test run of a reader installation and prints what the program reads of it.
//
//   kivo-dump [--user NAME] [--reader ID] [--reader-version X.YY] ROOT RUN
//
// ROOT is the installation root (the folder holding kivo-root.ini), RUN the test-run number. The text goes to
// standard output; errors go to standard error with exit code 1 (2 for a wrong command line).
#include "tools/kivo-dump/RunDump.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage(const char* text)
{
    std::fprintf(
        stderr, "kivo-dump: %s\nusage: kivo-dump [--user NAME] [--reader ID] [--reader-version X.YY] ROOT RUN\n", text);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    kivo::dump::DumpOptions options;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString* target = arg == QLatin1String("--user") ? &options.User
            : arg == QLatin1String("--reader")           ? &options.ReaderShortId
            : arg == QLatin1String("--reader-version")   ? &options.ReaderVersion
                                                         : nullptr;
        if (target) {
            if (i + 1 >= args.size())
                return usage("an option lacks its value");
            *target = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage("unknown option");
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2)
        return usage("give the installation root and the test-run number");
    bool ok = false;
    options.Root = positional[0];
    options.TestRun = positional[1].toInt(&ok);
    if (!ok || options.TestRun <= 0)
        return usage("the test-run number is no positive integer");
    QString text;
    QString error;
    if (!kivo::dump::DumpInstallationRun(options, &text, &error)) {
        std::fprintf(stderr, "kivo-dump: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}
