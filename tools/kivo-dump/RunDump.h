#pragma once
// The text kivo-dump prints for one test run: what the data mapper built from the reader databases (parameters,
// layout, groups, contents, concentrations, cycle times, kinetic windows, injections and values), in a stable
// form: fixed number formats, NaN written as "NaN", one item per line, LF line ends.

#include <QString>

#include <memory>

namespace kivo {
class TDALRepository;
}

namespace kivo::dump {

// Where the installation and its run are.
struct DumpOptions {
    QString Root; // installation root (holds kivo-root.ini)
    int TestRun = 0;
    QString User = QStringLiteral("Operator1");
    QString ReaderShortId = QStringLiteral("HA1");
    QString ReaderVersion = QStringLiteral("5.20");
};

// An installation root set up as the program would for one user: paths, the database repository and the data
// access layer, all taken down again when it goes. Ok() is false (with Error()) when the root or its repository
// cannot be read.
class ScopedInstallation {
public:
    ScopedInstallation(const QString& root, const QString& user);
    ~ScopedInstallation();
    ScopedInstallation(const ScopedInstallation&) = delete;
    ScopedInstallation& operator=(const ScopedInstallation&) = delete;

    bool Ok() const { return m_error.isEmpty(); }
    const QString& Error() const { return m_error; }

private:
    std::unique_ptr<TDALRepository> m_repository;
    QString m_error;
};

// Maps the run over the program's data access layer as installed now (the caller has set up paths and the layer)
// and writes its text. False with *error when the run cannot be mapped.
bool DumpTestRun(int testRun, QString* text, QString* error);

// Sets up the installation's paths and data access layer, dumps, and takes the set-up down again.
bool DumpInstallationRun(const DumpOptions& options, QString* text, QString* error);

// A number in the dump's fixed form: six decimals, "NaN" for a missing value, "-0" written as "0".
QString FixedNumber(double value);

} // namespace kivo::dump
