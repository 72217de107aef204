#pragma once
// The main window's support of its chart pages: the bitmap command of the chart popups, the click on the content
// filter tree (check area, a well's curve, the header's splitter, no re-entry), its cell styles, the group display
// flags of the standards and enzyme-kinetic processes and the EC/IC level.

#include "charts/ChartContracts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kivo {

class ICurvePlotController;
class TProcessChain;

namespace ChartSupportText {
inline constexpr const char* BitmapQuestion = "Copy the created bitmap to: ";
inline constexpr const char* BitmapCaption = "Select Destination!";
inline constexpr const char* BitmapButtons = "File#Clipboard#File and Clipboard#Cancel";
inline constexpr const char* BitmapFilter = "Bitmaps (*.bmp)";
inline constexpr const char* BitmapTitle = "Save Graph Bitmap ...";
} // namespace ChartSupportText

// What the bitmap command takes of the active page: its controller and its crosshair read-outs.
struct TBitmapSource {
    ICurvePlotController* Controller = nullptr;
    QString XText;
    QString YText;
    bool Spectrum = false; // the spectrum background is drawn again afterwards
};
struct TBitmapOutcome {
    bool Created = false;
    bool ToFile = false;
    bool ToClipboard = false;
    bool HighResolution = false;
    QString FileName;
};
// "Create ... Bitmap..." (tag 1: high resolution): asks for the destination, then for a file when one is wanted
// (a cancelled dialog leaves the name empty), then lets the controller create the image.
TBitmapOutcome CreateChartBitmap(int32_t tag, const std::function<TBitmapSource()>& activePage);

// The standards page's x read-out in the image: " (EC/IC: " + the percentage + ")" only while that field shows.
QString StandardsBitmapXText(const QString& xText, bool ecFieldVisible, const QString& ecText);

// b + (t - b) * p / 100.
double PercentBetween(double percent, double bottom, double top);

// The group's display flag in every standards calculation (or every enzyme-kinetics process) of the chain; the
// group text must be a number. True when some process changed.
bool SetGroupDisplayed(TProcessChain* chain, bool enzymePage, const QString& groupText, bool displayed);

// A click on the content filter tree, in tree coordinates.
struct TFilterTreeHit {
    bool OnNode = false;
    int32_t NodeLeft = 0; // the left edge of the node's display rectangle
    bool HasImage = false;
    bool HasCheckBox = false;
    bool WellNode = false;
    int32_t WellCol = -1;
    int32_t WellRow = -1;
    bool OnHeader = false; // the band or column header area
};
struct TFilterTreeActions {
    std::function<void()> ToggleCheck; // the data source flips the node's check state
    std::function<void()> RefillCharts; // signal and spectrum, not forced
    std::function<void(int32_t col, int32_t row)> SelectWellCurve; // on the active signal or spectrum page
    std::function<void()> ToggleSplitter;
};
// Ignores a click that arrives while another one is handled.
class TContentFilterClick {
public:
    // x: the click's horizontal position; true when it was handled.
    bool Click(int32_t x, const TFilterTreeHit& hit, const TFilterTreeActions& actions);
    bool InClick() const { return m_inClick; }

private:
    bool m_inClick = false;
};

// The cell style of the content filter tree: 0 none, 1..125 an entry of the content styles, 126 selected
// category, 127 selected row, 128 unselected category.
enum class TFilterCellStyle { None, Content, SelectedCategory, SelectedRow, UnselectedCategory };
TFilterCellStyle FilterCellStyle(int32_t code);

} // namespace kivo
