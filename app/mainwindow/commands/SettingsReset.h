#pragma once
// Reset Test Run Settings, Clear Test Run Settings and Reset Layout: after a question, the current run's stored
// settings are thrown away and the run is loaded again, with the template manager told why. Reset keeps a changed
// layout (saved before and put back into the new chain); Reset Layout brings back the protocol's layout.

#include <QString>

#include <cstdint>

namespace kivo {

class IWorkingPages;
class TTestRunReload;

class TSettingsReset {
public:
    TSettingsReset(IWorkingPages& pages, TTestRunReload& reload);

    // (false, false) Reset Test Run Settings, (false, true) Clear Test Run Settings, (true, any) Reset Layout.
    // False when nothing was done (no ready run, the user said No, or the stored settings could not be deleted:
    // said, and the run is read back as stored).
    bool ResetTestRunSettings(bool resetLayout, bool clear);

private:
    void TellResetOutcome(int32_t testRunNo, bool deleted, const QString& caption) const;

    IWorkingPages& m_pages;
    TTestRunReload& m_reload;
};

} // namespace kivo
