#pragma once
// What the lower layers need of the main window's settings store, which lives above them. The store installs
// itself at start-up; while none is installed nothing is registered. Tests install a recording store.

#include "core/Manager.h"
#include "core/settings/SettingsDocuments.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <optional>

namespace kivo {

// A cycle range as the settings store keeps it for the current test run (id "Range<n>_<test run>").
class IRangeSettings {
public:
    virtual ~IRangeSettings() = default;
    virtual int32_t GetID() const = 0;
    virtual int32_t GetStartIndex() const = 0;
    virtual int32_t GetStopIndex() const = 0;
    // Stored bounds the store applies when it registers the range.
    virtual void SetBounds(int32_t start, int32_t stop) = 0;
};

// The column filter of a table view as the settings store keeps it ("FilteredCols"); the table view controllers
// answer it, the store above them registers them.
class ITableFilterSettings {
public:
    virtual ~ITableFilterSettings() = default;
    // "Replicates only once" while the replicate filter is on, else the grid's saved filter.
    virtual QString GetFilterSettingText() const = 0;
    // A stored text: "Replicates only once" switches the replicate filter on, any other text is the grid's filter.
    virtual void ApplyFilterSettingText(const QString& text) = 0;
};

class IFormSettings {
public:
    virtual ~IFormSettings() = default;
    // The store keeps the pointer until UnregisterRangeSettings with the range's number.
    virtual void RegisterRangeSettings(IRangeSettings* range) = 0;
    virtual void UnregisterRangeSettings(int32_t rangeNumber) = 0;

    // The layout half, asked by the settings manager when it saves or closes a test run's settings. True when the
    // current layout differs from the one stored for the current chain (or, with none stored, the chain is marked
    // changed); false without a current chain or layout.
    virtual bool IsLayoutChanged() { return false; }
    // Writes the current layout below root (a settings document's root element) when the chain is marked changed
    // or force is set; with history, one audit-trail entry per kind of change. The document is not saved here.
    virtual void SaveLayoutToNode(pugi::xml_node root, bool history, bool allWells, bool force) { }

    // The test-run half: the settings document of a run (number as text) for the current program user. The lines
    // of the stored document; none when there is none.
    virtual std::optional<QStringList> GetTestRunSettingsText(const QString& testRunNo) { return std::nullopt; }
    // Stores the text as the run's document, replacing a stored one; false (reported) when it was not stored.
    virtual bool SetTestRunSettingsText(const QString& testRunNo, const QString& text) { return true; }
    // The program's own save (no audit-trail entry) of the settings of the run shown now, when it is testRunNo, as a
    // step of the caller's change of the runs, which undoes it with the rest. *undo then puts back what the save
    // changed in memory. False when the settings were to be stored and were not (reported).
    virtual bool SaveTestRunSettingsInChange(int32_t testRunNo, std::function<void()>* undo) { return true; }
    // Removes the run's document; false (reported) when it stays.
    virtual bool DeleteTestRunSettings(const QString& testRunNo, int flag) { return true; }
    // True when the layout stored for the run has plate IDs; they then replace the first entries of ids (at most
    // as many as ids holds).
    virtual bool ReadStoredPlateIDs(int32_t testRunNo, QStringList& ids) { return false; }

    // The table filter half: registers the table's filter in that scope (the test-run scope only while its
    // identifier is set), so its stored filter is applied at once and collected with the scope; the store keeps
    // the pointer until UnregisterTableFilter with the same table and scope.
    virtual void RegisterTableFilterSettings(ITableFilterSettings* table, TSettingsType scope) { }
    virtual void UnregisterTableFilter(ITableFilterSettings* table, TSettingsType scope) { }
};

// The installed store, or nullptr.
IFormSettings* GetFormSettings();
TManagerInstance<IFormSettings>& FormSettingsInstance();

} // namespace kivo
