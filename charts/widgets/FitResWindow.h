#pragma once
// The fit results windows, "Standards Curve Fit Results" and "Enzyme Kinetic Fit Results": one tab page per
// curve-fit calculation with the formula and a parameter grid per group and wavelength, ECx values added and
// removed on dose-response pages, printed as parts of a print job and exported to a workbook. What a page shows,
// its ECx changes, the print and the export are charts/fits; the widgets here build and place what they compute.
// TFitResultsChartsFactory gives the program its two windows.

#include "charts/ChartContracts.h"
#include "charts/HeadlessCharts.h"
#include "charts/fits/FitPageBook.h"
#include "charts/fits/FitPageModel.h"

#include <QImage>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QTabWidget;
class QToolButton;

namespace kivo {

class TFitResWindow;
class TZEPNumberEntryField;

// A small string grid whose cells may hold an object, here a delete button on the grid's parent; the grid owns them.
class TAdvStringGrid : public QTableWidget {
    Q_OBJECT
public:
    // Fills the glyph of a delete button; false: the button shows "X".
    using TGetGlyph = std::function<bool(QPixmap& glyph)>;
    // A delete button was clicked: the text of its cell.
    using TDeleteCell = std::function<void(const QString& text)>;

    TAdvStringGrid(QWidget* owner, TGetGlyph onGetGlyph, TDeleteCell onDeleteCell);
    ~TAdvStringGrid() override;

    // Rows, columns and the width of a column without its line; row height 15.
    void SetGridSize(int rows, int columns, int columnWidth);
    int ColumnWidth() const { return m_columnWidth; }
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);

    // A button as high and wide as a row at the right end of the cell; the cell's previous object goes.
    void AddDeleteButton(int col, int row);
    QObject* CellObject(int col, int row) const;
    void RemoveAllCellObjects();
    void SetFirstColumnTexts(const QStringList& texts);
    void ClearGridCells();

    TGetGlyph OnGetGlyph;
    TDeleteCell OnDeleteCell;

private:
    void RemoveCellObject(QObject* object);

    std::map<std::pair<int, int>, QPointer<QObject>> m_objects;
    int m_columnWidth = 0;
};

// One tab page: the grids of a fit calculation's results, over its model.
class TFitPage : public QObject, public TFitPageModel {
    Q_OBJECT
public:
    TFitPage(TFitResWindow* form, int32_t processId, const QString& caption);
    ~TFitPage() override;

    // The Apply button: the entered percent to every dose-response fit and to the process's fit settings.
    void ApplyECValue();
    // A delete button: the named ECx row leaves every grid and the process's fit settings.
    void RemoveECValue(const QString& name);
    void RefreshGrids();
    // Frees grids, labels and colour boxes; formula label, OD note and ECx box stay.
    void ClearControls();
    // Builds the grids of the results.
    void Build(bool showGroups, const TGuiFitResArray& results);
    void UpdateColours();
    // The curve colour of each grid; white where a grid has no curve.
    std::vector<QColor> GridColours() const;

    QWidget* Sheet = nullptr;
    std::vector<TAdvStringGrid*> Grids;
    std::vector<QLabel*> ColourBoxes;
    std::vector<QLabel*> CurveColourLabels;
    std::vector<QLabel*> GroupLabels;
    std::vector<QLabel*> WavelengthLabels;
    QLabel* GroupCaption = nullptr;
    QLabel* WavelengthCaption = nullptr;
    QLabel* FormulaLabel = nullptr;
    QLabel* ODNoteLabel = nullptr;
    QGroupBox* ECBox = nullptr;
    TZEPNumberEntryField* ECEntry = nullptr;
    QPushButton* ApplyButton = nullptr;
    std::function<void()> OnResize;
    std::function<void()> OnFitChanged;

private:
    // The grid's texts and delete buttons as the model holds them.
    void FillGrid(size_t index);
    void PaintColourBox(size_t index);
    void PlaceECBox(const TFitPageLayout& layout);
    void SetFormulaPlace(const TFitPageLayout& layout);

    TFitResWindow* m_form;
};

class TFitResWindow : public QWidget, public IFitResultsWindow, public TFitPageBook<TFitPage> {
    Q_OBJECT
public:
    TFitResWindow(TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm);
    ~TFitResWindow() override;

    // IFitResultsWindow.
    void SetOnGetHeaderInfo(std::function<bool(std::unique_ptr<THeaderInfo>& header)> handler) override
    {
        OnGetHeaderInfo = std::move(handler);
    }
    void SetOnClose(std::function<void()> handler) override { OnClose = std::move(handler); }
    void AddFitPage(
        int32_t processId, const QString& caption, bool showGroups, const TGuiFitResArray& results) override;
    int32_t RemoveProcessPage(int32_t processId) override;
    void RemoveAllPages() override;
    void ShowSeriesPage(TChartSeries* series) override;
    void UpdateCurveColors() override;
    int PrintFitResults(TZEPPrinter* printer, const std::vector<int32_t>& processIds, const QString& title,
        bool closePage, int target) override;
    void Show() override;
    bool IsVisible() const override { return isVisible(); }

    // The pages' old controls go (-1: of every page).
    void ClearPageControls(int32_t processId);
    void AdjustSize();
    // Closes without the close handler.
    void CloseQuietly();

    // Handlers.
    void BCloseClick();
    void BHelpClick();
    void BExcelExportButtonClick();
    void ScrollBarHorScroll(int position);
    void ScrollBarVertScroll(int position);

    int HelpContext() const { return m_helpContext; }

    int GroupCount = 0;
    std::function<bool(std::unique_ptr<THeaderInfo>& header)> OnGetHeaderInfo;
    std::function<void()> OnClose;
    std::function<void()> OnFitChanged;
    QObject* MainForm;

    QPushButton* BClose = nullptr;
    QWidget* Panel1 = nullptr;
    QTabWidget* PCFitResults = nullptr;
    QScrollBar* ScrollBarHor = nullptr;
    QScrollBar* ScrollBarVert = nullptr;
    QLabel* LEmptyText = nullptr;
    QPushButton* BHelp = nullptr;
    QToolButton* BExcelExportButton = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RemovePage(size_t index);
    void ApplyTabOrder();
    void FollowWidth();

    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    int m_helpContext;
    bool m_quietClose = false;
    bool m_placed = false;
};

// The program's two fit results windows, made on first use, forgotten when closed; the charts factory of the
// widgets hands them out.
class TFitResultsChartsFactory {
public:
    TFitResultsChartsFactory() = default;
    ~TFitResultsChartsFactory();
    TFitResultsChartsFactory(const TFitResultsChartsFactory&) = delete;
    TFitResultsChartsFactory& operator=(const TFitResultsChartsFactory&) = delete;
    IFitResultsWindow* GetFitResultsWindow(TFitResultsKind kind, std::function<void()> onFitChanged, QObject* mainForm);
    void CloseFitResultWindows();

private:
    QPointer<TFitResWindow> m_standards;
    QPointer<TFitResWindow> m_enzyme;
};

} // namespace kivo
