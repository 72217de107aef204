/*
 * Supplies in-memory doubles for tests: what a test puts in or reads out sits in public members,
 * and the virtual methods answer from those. The process manager, business layer and settings
 * store each pass themselves to an Install call in the constructor, keep the pointer it returns
 * and install that again on destruction; the sleeper guard does the same through SetBusySleeper.
 * Objects of one kind therefore have to be destroyed in the reverse order of their creation, or a
 * pointer to a dead object could be put back.
 */
#pragma once
// Stand-ins for the services above the data layer that the test-run manager uses: the process manager with one
// chain, the business layer's audit trail and the settings store's test-run documents. Each installs itself while
// it lives.

#include "core/settings/FormSettings.h"
#include "data/ProcessManagerInterface.h"
#include "data/testruns/BusinessLayerInterface.h"
#include "data/testruns/DatabaseBusySection.h"
#include "data/testruns/TestRun.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <utility>

namespace kivo::test {

// The getters hand out the public fields below, so a test changes a field and the code under test
// sees it at its next call.
class FakeProcessChain : public IProcessChain {
public:
    TParameterList* GetParameters() const override { return Parameters; }
    const QString& GetAuditTrail() const override { return AuditTrail; }
    void SetAuditTrail(const QString& text) override { AuditTrail = text; }
    const QString& GetSignatures() const override { return Signatures; }
    void SetSignatures(const QString& text) override { Signatures = text; }
    // A chain with a test run, number 0 included, reports process 0; without one, at -1, it
    // reports -1.
    int32_t GetRawDataProcessID() const override { return TestRunNo >= 0 ? 0 : -1; }
    int32_t GetRawDataTestRunID() const override { return TestRunNo; }
    bool IsReady() const override { return Ready; }

    // Not deleted here, so whoever sets it must keep the list alive as long as the chain is used.
    TParameterList* Parameters = nullptr;
    QString AuditTrail;
    QString Signatures;
    int32_t TestRunNo = -1;
    bool Ready = true;
};

// Keeps at most one chain, the current one (id 0).
class FakeProcessManager : public IProcessManager {
public:
    // Install returns what was in place before, which the destructor needs. Copying is off because
    // a copy would put the same pointer back a second time.
    FakeProcessManager() { m_previous = ProcessManagerInstance().Install(this); }
    ~FakeProcessManager() override { ProcessManagerInstance().Install(m_previous); }
    FakeProcessManager(const FakeProcessManager&) = delete;
    FakeProcessManager& operator=(const FakeProcessManager&) = delete;

    // Both -1 and 0 mean the single chain, and the result is still null while Chain is empty;
    // other ids give null.
    IProcessChain* GetChain(int32_t chainId) override { return chainId == -1 || chainId == 0 ? Chain.get() : nullptr; }
    bool DeleteChain(int32_t chainId) override
    {
        if (!GetChain(chainId) || !Chain)
            return false;
        Chain.reset();
        return true;
    }
    void ClearChains() override { Chain.reset(); }
    // Leaves chainId untouched on false, so the caller must look at the result first.
    bool FindChainOfTestRun(int32_t testRunNo, int32_t& chainId) override
    {
        if (!Chain || Chain->TestRunNo != testRunNo)
            return false;
        chainId = 0;
        return true;
    }
    ICurveFitManager* GetCurveFitMgr() override { return nullptr; }

    // Owned here: a test fills it, and DeleteChain or ClearChains destroys it, after which
    // pointers from GetChain dangle.
    std::unique_ptr<FakeProcessChain> Chain;

private:
    IProcessManager* m_previous = nullptr;
};

// Records the audit-trail entries as "<run>: <text>".
class RecordingBusinessLayer : public IBusinessLayer {
public:
    RecordingBusinessLayer() { m_previous = BusinessLayerInstance().Install(this); }
    ~RecordingBusinessLayer() override
    {
        BusinessLayerInstance().Install(m_previous);
        // Cleared whatever a test left in it, since WriteAuditTrail records nothing while the flag
        // is set.
        NoAuditTrail = false;
    }
    RecordingBusinessLayer(const RecordingBusinessLayer&) = delete;
    RecordingBusinessLayer& operator=(const RecordingBusinessLayer&) = delete;

    ITestRunManager* GetTestRunManager() override { return nullptr; }
    QString GetUserDataPath() override { return {}; }
    bool DeleteChain(int32_t) override { return false; }
    void FillDataSet(TDataSet*) override { }
    QString ReadAuditTrail(int32_t) override { return {}; }
    void LoadIniFile(const QString&) override { }
    bool Relogin() override { return false; }
    void Reset() override { }
    TRunRecordWrite ResetModifiedFlag(int32_t, TDatabaseBusySection*) override { return TRunRecordWrite::NotWritten; }
    TRunRecordWrite WriteModifiedFlag(bool, int32_t, TDatabaseBusySection*) override
    {
        return TRunRecordWrite::NotWritten;
    }
    TRunRecordWrite WriteAuditTrail(
        const QString& text, int32_t testRunNo, IProcessChain*, TDatabaseBusySection*) override
    {
        // The flag wins over Answer: even with Answer at Written the caller gets NotWritten and
        // Entries stays as it was.
        if (NoAuditTrail)
            return TRunRecordWrite::NotWritten;
        if (!IsWritten(Answer))
            return Answer;
        // The number is filled in first and the text last, so a "%1" inside the text stays as it
        // is. Run 7 with "Saved" gives "7: Saved".
        Entries << QStringLiteral("%1: %2").arg(testRunNo).arg(text);
        return Answer;
    }
    TRunRecordWrite AppendAuditTrailEntry(const QString& text, int32_t testRunNo, TDatabaseBusySection& held) override
    {
        // Takes the same path as a plain write, so the flag and Answer decide here too.
        return WriteAuditTrail(text, testRunNo, nullptr, &held);
    }

    QStringList Entries;
    // What every write comes to; an entry is recorded only when it counts as written.
    TRunRecordWrite Answer = TRunRecordWrite::Written;

private:
    IBusinessLayer* m_previous = nullptr;
};

// Keeps the test-run settings documents by run number.
class TestRunSettingsStore : public IFormSettings {
public:
    TestRunSettingsStore() { m_previous = FormSettingsInstance().Install(this); }
    ~TestRunSettingsStore() override { FormSettingsInstance().Install(m_previous); }
    TestRunSettingsStore(const TestRunSettingsStore&) = delete;
    TestRunSettingsStore& operator=(const TestRunSettingsStore&) = delete;

    void RegisterRangeSettings(IRangeSettings*) override { }
    void UnregisterRangeSettings(int32_t) override { }
    std::optional<QStringList> GetTestRunSettingsText(const QString& testRunNo) override
    {
        // A missing document is nullopt, while an empty one splits into a list with one empty
        // line.
        if (!Documents.contains(testRunNo))
            return std::nullopt;
        return Documents.value(testRunNo).split(QLatin1Char('\n'));
    }
    bool SetTestRunSettingsText(const QString& testRunNo, const QString& text) override
    {
        Documents.insert(testRunNo, text);
        return true;
    }
    bool DeleteTestRunSettings(const QString& testRunNo, int) override
    {
        // Removing a missing key changes nothing, so a run without a document counts as deleted
        // too.
        Documents.remove(testRunNo);
        return true;
    }
    bool ReadStoredPlateIDs(int32_t testRunNo, QStringList& ids) override
    {
        if (!PlateIds.contains(testRunNo))
            return false;
        const QStringList stored = PlateIds.value(testRunNo);
        // The list keeps its size: with three entries and two stored, the first two are
        // overwritten, the third stays and the result is still true.
        for (qsizetype i = 0; i < ids.size() && i < stored.size(); ++i)
            ids[i] = stored[i];
        return true;
    }

    QMap<QString, QString> Documents;
    QMap<int32_t, QStringList> PlateIds; // the plate IDs of the layout stored for a run

private:
    IFormSettings* m_previous = nullptr;
};

// Installs a sleeper of the busy section for one test and puts the thread's own sleep back after.
class ScopedBusySleeper {
public:
    // SetBusySleeper hands back the sleeper it replaces, which is kept until the destructor moves
    // it in again.
    explicit ScopedBusySleeper(TBusySleeper sleeper)
        : m_previous(SetBusySleeper(std::move(sleeper)))
    { }
    ~ScopedBusySleeper() { SetBusySleeper(std::move(m_previous)); }
    ScopedBusySleeper(const ScopedBusySleeper&) = delete;
    ScopedBusySleeper& operator=(const ScopedBusySleeper&) = delete;

private:
    TBusySleeper m_previous;
};

} // namespace kivo::test
