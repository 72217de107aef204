#pragma once
// The "Microplate Layout" window without its widgets: the rows it shows of the current run's layout (with their
// check boxes and places), the zoom buttons' states over the plate view controller, the window's smallest size,
// the plate's separator lines and the "Edit Layout" rule; and TLayoutValueProvider, the data source that gives the
// plate view each well's layout rows through the main window's well information builder.

#include "core/GlobalGui.h"
#include "views/ViewContracts.h"

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

namespace kivo {

class TPlate;
class TProcessChain;

// The four fixed rows in order; volume rows follow them.
inline constexpr const char* const LayoutViewRowNames[]
    = {"Layout", "Standard Concentrations", "Dilutions", "Sample IDs"};
inline constexpr const char* const VolumeRowPrefix = "Volume ";
// The colours of the shown rows, in order ($00BBGGRR).
inline constexpr quint32 LayoutViewRowColors[]
    = {0x40E000, 0xE08000, 0x2040E0, 0x00FFFF, 0xFF00FF, 0x008080, 0xFFFF00, 0x800080};
inline constexpr int LayoutViewHelpContext = 190;

// What the window's layout depends on of the run.
struct TLayoutViewRun {
    const TPlate* Plate = nullptr;
    bool UsesInjectors = false;
    // Per pump (index 0 is pump 1) its "used" value; empty when the run has no such parameter.
    std::vector<bool> PumpsUsed;
};
TLayoutViewRun LayoutViewRun(const TProcessChain* chain);

// One row check box; Geometry in the window (fixed rows) or in the volume group box (volume rows).
struct TLayoutRowBox {
    QString Caption;
    int Row = 0; // the row model's index
    bool Checked = false;
    bool Shown = true;
    bool Volume = false;
    QRect Geometry;
};

class TMicroplateViewController {
public:
    TMicroplateViewController();

    // textWidth: the pixel width of a check box caption in the window's font.
    void BuildRows(const TLayoutViewRun& run, const std::function<int(const QString&)>& textWidth);
    TRows& Rows() { return m_rows; }
    const std::vector<TLayoutRowBox>& Boxes() const { return m_boxes; }
    bool VolumeGroupShown() const { return m_volumeGroupShown; }
    const QRect& VolumeGroup() const { return m_volumeGroup; }
    // The hint of every row box.
    static QString BoxHint(const QString& windowCaption);

    // A box clicked: its row shown or hidden.
    void RowCheckBoxClick(int box, bool checked);

    // ---- zoom, over the plate view controller
    struct TZoomButtons {
        bool ZoomIn = true;
        bool ZoomOut = false;
        bool WholePlate = false;
    };
    const TZoomButtons& ZoomButtons() const { return m_zoomButtons; }
    int32_t ZoomPercent() const { return m_zoom; }
    void BWholePlateClick(IPlateViewController& plate);
    void BZoomInClick(IPlateViewController& plate);
    void BZoomOutClick(IPlateViewController& plate);

    // The smallest window size: the right-most box (or the volume group) plus 200 pixels, 320 high.
    QSize SmallestSize() const;
    // "Edit Layout": off for a signed run and for an execute-only user.
    static bool ChangeLayoutAllowed(bool runSigned, bool executeOnly) { return !runSigned && !executeOnly; }

    static constexpr int SmallestHeight = 320;
    static constexpr int SizeMargin = 200;

private:
    void Renumber();
    bool ZoomBlocked(IPlateViewController& plate) const;

    TRows m_rows;
    std::vector<TLayoutRowBox> m_boxes;
    bool m_volumeGroupShown = false;
    QRect m_volumeGroup;
    TZoomButtons m_zoomButtons;
    int32_t m_zoom = 100;
    bool m_zooming = false;
};

// IPlateDataSource over the first plate of the current chain; lines in the order of the row model's visible rows.
class TLayoutValueProvider : public IPlateDataSource {
public:
    explicit TLayoutValueProvider(TRows& rows);
    // The chain it reads; the process manager's current chain unless set.
    std::function<TProcessChain*()> Chain;

    bool GetValues(int32_t col, int32_t row, TLines& lines, int32_t& groupColorIndex, TRowContent& rowContent,
        double& minValue, double& maxValue, bool& deactivated, bool spectrumMode, bool withUnits, bool useSelMode,
        uint8_t selMode, int32_t plateIndex) override;
    std::optional<QStringList> GetWellInfos(int32_t col, int32_t row, int32_t plateIndex) override;
    void IgnoreSelMode(bool) override { }
    void SetValue(TWellScanningValue*, TStatCalc) override { }

private:
    const TWell* FindWell(int32_t col, int32_t row, int32_t plateIndex, const TPlate*& plate) const;
    TRows& m_rows;
};

} // namespace kivo
