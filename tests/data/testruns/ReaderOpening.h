#pragma once
// A copy of a generated reader installation with the program's services over it and the test-run manager on top,
// for the tests of opening, listing and maintaining test runs.

#include "core/GlobalPaths.h"
#include "core/boxes/ScriptedCredentialsHandler.h"
#include "core/boxes/ScriptedMessageBoxHandler.h"
#include "data/DataSet.h"
#include "data/ExpImpManager.h"
#include "data/rules/ParameterList.h"
#include "data/rules/SemaMap.h"
#include "data/testruns/TestRunManager.h"
#include "model/EvaluationData.h"
#include "model/PlateLayout.h"
#include "model/SpectraData.h"
#include "tests/data/DalFixture.h"
#include "tests/data/testruns/DataMapperRuns.h"
#include "tests/data/testruns/TestRunFakes.h"
#include "tests/support/RecordingLog.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kivo::test {

inline const QString kOpeningRunPath = QStringLiteral("C:\\Users\\Operator1\\Data\\");

// What one opening handed out; the plates go last.
struct OpenedRun {
    std::unique_ptr<TPlateManager> Plates;
    std::unique_ptr<TParameterList> Parameters;
    TMeasuredData Data;
    std::unique_ptr<TSpectraDataGroup> Spectra;
    QString StoredHash;
    QString MapVersion;
    bool Aborted = false;
    bool Loaded() const { return !Data.empty() || Spectra != nullptr; }
};

// A copy of a generated installation with the program's services over it and the manager on top.
class ReaderOpening {
public:
    // The libraries: test libraries of the build named instead of the built ones.
    explicit ReaderOpening(const QString& variant = QStringLiteral("base"), const char* expImpLibrary = nullptr,
        const char* loginLibrary = nullptr)
        : m_installation(variant)
    {
        if (expImpLibrary)
            UseTestLibrary("ExpImpDLL=libkivo_expimp.so", expImpLibrary);
        if (loginLibrary)
            UseTestLibrary("LoginDLL=libkivo_login.so", loginLibrary);
        Start();
    }
    ~ReaderOpening()
    {
        Manager.reset();
        Libraries.UnloadExpImpLibrary();
        FreeTestrunSemaMap();
        NoAuditTrail = false;
        TestRunSigned = false;
    }
    ReaderOpening(const ReaderOpening&) = delete;
    ReaderOpening& operator=(const ReaderOpening&) = delete;

    OpenedRun OpenRun(int32_t& number)
    {
        OpenedRun run;
        run.Data = Manager->OpenTestRun(
            number, run.Parameters, run.Plates, run.StoredHash, run.MapVersion, run.Aborted, run.Spectra);
        return run;
    }
    OpenedRun Open(int32_t number) { return OpenRun(number); }

    QString Settings(int32_t number)
    {
        std::unique_ptr<TDataSet> record = Manager->GetTestRunRecord(number);
        return record ? record->FieldByName(QStringLiteral("ST_MISC")).AsString() : QStringLiteral("<none>");
    }
    QString Verification(int32_t number)
    {
        QString text;
        EXPECT_TRUE(Libraries.VerifyTestRunSignatures(kOpeningRunPath, number, text));
        return text;
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const ScriptedMessageBoxHandler::Record& box : Boxes.Records())
            texts << box.Text;
        return texts;
    }

    const TempInstallation& Installation() const { return m_installation; }
    TempInstallation& Installation() { return m_installation; }
    const ScopedRecordingErrors& Errors() const { return m_errors; }
    // The native path of a table of the user's data folder ("TESTRUN", "3").
    QString DataTable(const QString& name) const
    {
        return m_installation.Native(QStringLiteral("Users/Operator1/Data/") + name + QStringLiteral(".DBF"));
    }

    // No box when start is empty, else exactly one that begins so, with that caption.
    void ExpectBox(const QString& start, const QString& caption) const
    {
        const QStringList texts = BoxTexts();
        if (start.isEmpty()) {
            EXPECT_TRUE(texts.isEmpty()) << texts.join(QLatin1Char('|')).toStdString();
            return;
        }
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.first().startsWith(start)) << texts.first().toStdString();
        EXPECT_EQ(Boxes.Last().Caption, caption);
    }

protected:
    struct TDeferredStart { };
    // The copy alone: the derived fixture changes it before Start() loads the INI file, the data access layer and
    // the manager.
    ReaderOpening(const QString& variant, TDeferredStart)
        : m_installation(variant)
    { }
    // Over an installation that is already there (another process's copy).
    ReaderOpening(const TempInstallation::TExistingRoot& existing, TDeferredStart)
        : m_installation(existing)
    { }
    void Start()
    {
        LoadIniFile();
        ControlSoftwareDir = QStringLiteral("C:\\Reader\\");
        m_layer = std::make_unique<ScopedDataAccessLayer>();
        Manager = std::make_unique<TTestRunManager>();
    }

private:
    void UseTestLibrary(const char* entry, const char* fileName) { m_installation.UseTestLibrary(entry, fileName); }

    ScopedRecordingErrors m_errors;
    TempInstallation m_installation;
    std::unique_ptr<ScopedDataAccessLayer> m_layer;

public:
    ScopedReader Reader {QStringLiteral("HA1"), QStringLiteral("5.20")};
    ScopedScriptedMessageBoxes Boxes;
    ScopedScriptedCredentials Credentials;
    RecordingLog Log;
    TScopedInstall<ILogManager> LogInstall {LogManagerInstance(), &Log};
    RecordingBusinessLayer Business;
    TestRunSettingsStore Store;
    FakeProcessManager Processes;
    TExpImpManager Libraries;
    TScopedInstall<IExpImpManager> LibrariesInstall {ExpImpManagerInstance(), &Libraries};
    std::unique_ptr<TTestRunManager> Manager;
};

// The buttons of a Yes/No box, 1-based as the scripted boxes take them.
inline constexpr int kYes = 1;
inline constexpr int kNo = 2;

// Writes one field of a run's record past the checks, as another program would.
inline void WriteRecordField(TTestRunManager& manager, int32_t number, const QString& field, const QString& value)
{
    std::unique_ptr<TDataSet> record = manager.OpenTestRunRecordSet(number, false);
    ASSERT_TRUE(record && record->RecordCount() == 1);
    record->Edit();
    record->FieldByName(field).SetAsString(value);
    record->Post();
    GetDALInterface()->CloseDataSet(record);
}

} // namespace kivo::test
