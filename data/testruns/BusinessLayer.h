#pragma once
// The business layer: the first service of the start-up. It fixes the program's number separators, loads the INI
// file, publishes the database repository and brings the data access layer, the process manager and the test-run
// manager up in order (again after a change of user). It also writes the record of one test run: the audit trail
// and the modified flag.
//
// Every write on a run's record is an edit of the guarded record change (data/testruns/RunRecordChange.h): inside
// one busy section (its own, or the one its caller holds), after the hash check, with a new hash value only when
// the check answered "unchanged". A run that fails its check still gets its audit entries, without a new hash, so
// it keeps failing; its modified flag is not written. Each of these outcomes is reported.

#include "data/testruns/BusinessLayerInterface.h"

#include <memory>

namespace kivo {

class IDALInterface;
class IDALRepository;
class TDALRepository;

class TBusinessLayer : public TManager, public IBusinessLayer {
public:
    // Sets "." as decimal and a blank as thousands separator.
    TBusinessLayer();
    ~TBusinessLayer() override;
    TBusinessLayer(const TBusinessLayer&) = delete;
    TBusinessLayer& operator=(const TBusinessLayer&) = delete;

    ITestRunManager* GetTestRunManager() override;
    QString GetUserDataPath() override;
    bool DeleteChain(int32_t chainId) override;
    void FillDataSet(TDataSet* dataset) override;
    QString ReadAuditTrail(int32_t testRunNo) override;
    void LoadIniFile(const QString& fileName) override;
    bool Relogin() override;
    // Stops the monitor, clears the chains, registers the databases again and publishes the repository; unless the
    // program is closing, then takes the data access layer and the process manager and resets the test-run manager.
    void Reset() override;
    TRunRecordWrite ResetModifiedFlag(int32_t testRunNo, TDatabaseBusySection* held = nullptr) override;
    TRunRecordWrite WriteModifiedFlag(bool lowerCase, int32_t testRunNo, TDatabaseBusySection* held = nullptr) override;
    TRunRecordWrite WriteAuditTrail(
        const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held = nullptr) override;
    TRunRecordWrite AppendAuditTrailEntry(const QString& text, int32_t testRunNo, TDatabaseBusySection& held) override;

private:
    TRunRecordWrite AppendEntry(
        const QString& text, int32_t testRunNo, IProcessChain* chain, TDatabaseBusySection* held, bool rehash);

    std::unique_ptr<TDALRepository> m_repository;
};

// The business layer: on the first call it is created and installed, the test-run manager over the reader database
// and the settings manager's test-run services are installed, the user manager is taken, and the INI file is loaded
// (empty name: KIVO.INI in the program folder). Later calls answer the layer.
IBusinessLayer* GetBusinessLayer(const QString& iniFileName);

// The settings manager's way to the test runs: signatures and listeners of the test-run manager, audit entries
// through the business layer.
void InstallSettingsTestRunServices();

// The memo file of the table grew by more than the data access layer allows since the size was taken: warns the
// user and logs it as logged by the caller. Answers whether it warned.
bool CheckMemoFileGrowth(
    IDALInterface* dal, qint32 sizeBefore, const QString& tableName, const QString& dbName, const QString& loggedBy);

} // namespace kivo
