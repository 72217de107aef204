#pragma once
// The print pages dialog ("Define Print Pages"): the available kinds of the run with add rows, the selected list
// with page breaks and comments, a live preview of the pages with draggable page layout lines and resizable chart
// frames, the destinations (printers, "PDF File", "HTML File(s)") and the windows it opens. Its rules live in
// output/PrintPagesRules.h; this is the widget face and the output over the print job.

#include "core/widgets/GuiHelpers.h"
#include "output/PrintContracts.h"
#include "output/PrintPagesRules.h"
#include "output/widgets/PrintJob.h"
#include "output/widgets/PrintWindows.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace kivo {

class TKivoPrintDialog;
class THeaderFooterDialog;
class TMyHintWindow;

inline constexpr int PrintDialogHelpContext = 60;

// The rectangle over a sizeable entry's chart: four dotted blue lines on the dialog.
class TFrame {
public:
    explicit TFrame(QWidget* dialog);
    ~TFrame();
    TFrame(const TFrame&) = delete;
    TFrame& operator=(const TFrame&) = delete;

    void SetBounds(int left, int top, int width, int height);
    void SetVisible(bool visible);
    bool Visible() const { return m_visible; }
    void BringToFront();
    void SetSolid(bool solid);
    QRect Bounds() const;

private:
    std::array<QPointer<QWidget>, 4> m_lines; // top, left, right, bottom
    bool m_visible = false;
};

class TSizeableObjectFrame {
public:
    TSizeableObjectFrame(QWidget* dialog, TSizeablePrintObj* entry);

    TSizeableFrameRules Rules;
    TFrame Frame;
    bool Dragging = false;
    TFrameCursor DragCursor = TFrameCursor::Default;
    std::function<void()> OnChange;

    void SetGeometry(const QRect& area, double xScale, double yScale, int topBound, int bottomBound);
    void PlaceFrame();
};

class TKivoPrintDialog : public TZEPPrintDialog, public IKivoPrintDialog {
    Q_OBJECT

public:
    explicit TKivoPrintDialog(const TPrintDialogArgs& args, QWidget* owner = nullptr);
    ~TKivoPrintDialog() override;

    // IKivoPrintDialog
    void AddPrintObject(TPrintObjSetting* kind, const QString& prefix, int32_t subIndex, int32_t left, int32_t top,
        int32_t width, int32_t height, const TCommentSettings* comment) override;
    void AddPageBreak() override;
    bool Landscape() const override;
    void SetLandscape(bool landscape, bool notify) override;
    bool FitCharts() const override;
    bool FitChartsVisible() const override;
    void SetFitCharts(bool on) override;
    bool RowTables() const override;
    bool RowTablesVisible() const override;
    void SetRowTables(bool on) override;
    int DestinationCount() const override;
    int Destination() const override;
    void SetDestination(int index) override;
    QString HTMLFolder() const override { return m_htmlFolder; }
    QString PDFFolder() const override { return m_pdfFolder; }
    void SetFolders(const QString& htmlFolder, const QString& pdfFolder) override;
    void SetDefaultFileName(const QString& name) override { m_defaultFileName = name; }
    THeaderFooterTable* Header() const override { return m_header; }
    THeaderFooterTable* Footer() const override { return m_footer; }
    std::unique_ptr<THeaderFooterTable> TakeHeader() override { return std::move(m_ownedHeader); }
    std::unique_ptr<THeaderFooterTable> TakeFooter() override { return std::move(m_ownedFooter); }
    int EntryCount() const override { return m_entries.Count(); }
    QString EntryText(int index) const override { return m_entries.At(index).Text; }
    TPrintObj* Entry(int index) const override { return m_entries.Object(index); }
    void ShowModal() override;

    // TZEPPrintDialog
    void FreeDlg(QObject* sender) override;
    void Print(QObject* sender) override;

    // The actions of the buttons.
    void AddButtonClick(const QString& controlName);
    void DeleteClick();
    void MoveUpClick();
    void MoveDownClick();
    void PageBreakClick();
    void SelectEntry(int index);
    void EditComment(int index);
    void DropEntry(int dragged, int over);
    void PrevClick();
    void NextClick();
    void PageSetupClick();
    void PrintSettingsClick();
    void HeaderFooterClick();
    void PrinterSetupClick();
    void BPreviewClick();
    void Print();
    bool BCreatePDF();
    bool BCreateHTML();
    void SetHeaderFooter(std::unique_ptr<THeaderFooterTable> header, std::unique_ptr<THeaderFooterTable> footer);
    void ToggleMarginLines(bool on);

    // The pages from the entries for the target into the job (see BuildPages of the rules).
    int BuildPages(TZEPPrintJob& job, int target, TProgressBox* waitWindow);
    // The target the chosen destination prints on: the preview is laid out for it, so that it shows the pages
    // that are printed or saved, as many as there.
    int OutputTarget() const;
    // The preview's pages into the job, laid out for the output target; for a PDF also decides whether it is
    // written at the lower resolution of long reports.
    void BuildPreviewPages(TZEPPrintJob& job);
    void RefreshPreview(bool regenerate);
    int PageCount() const { return int(m_pages.size()); }
    int CurrentPage() const { return m_currentPage; }
    const TZEPBitmap* ShownPage() const;

    // The layout lines and frames.
    const TMarginLines& Lines() const { return m_lines; }
    QWidget* LineWidget(int line) const { return m_lineWidgets[size_t(line)]; }
    TMyHintWindow* LineHint(int line) const { return m_hints[size_t(line)]; }
    // A drag of the line: press, moves to dialog positions, release.
    void LinePress(int line);
    void LineMove(int line, QPoint dialogPos);
    void LineRelease(int line);
    void LineEnter(int line);
    void LineLeave(int line);
    const std::vector<std::unique_ptr<TSizeableObjectFrame>>& Frames() const { return m_frames; }
    // Mouse over the dialog or the page image, in dialog pixels.
    void PreviewMouseMove(QPoint dialogPos);
    void PreviewMouseDown(QPoint dialogPos);
    void PreviewMouseUp(QPoint dialogPos);
    void LayoutFrames();

    // The widgets, for the window's tests.
    const TAddRows& AddRows() const { return m_addRows; }
    QListWidget* SelectedList() const { return m_list; }
    QComboBox* DestinationList() const { return m_destination; }
    QPushButton* MainButton() const { return m_mainButton; }
    QPushButton* PrinterSetupButton() const { return m_printerSetup; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* HeaderFooterButton() const { return m_headerFooter; }
    QLabel* PageNoLabel() const { return m_pageNo; }
    QLabel* PageCountLabel() const { return m_pageCountLabel; }
    QWidget* PageImage() const { return m_image; }
    THeaderFooterDialog* HeaderFooterDialog() const;
    TKivoPrintPrevDialog* PreviewWindow() const { return m_previewWindow; }
    int PDFDestinationIndex() const { return m_pdfIndex; }
    int HTMLDestinationIndex() const { return m_pdfIndex + 1; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildWidgets();
    // The groups of controls, built once by BuildWidgets.
    QVBoxLayout* BuildObjectsColumn();
    QVBoxLayout* BuildSelectedColumn();
    QVBoxLayout* BuildPreviewColumn();
    QHBoxLayout* BuildButtonRow();
    void ConnectWidgets();
    int CreateAddControls(TPrintObjSetting* kind, int y, int indent);
    void SyncAddRows();
    void SyncList();
    void UpdateListButtons();
    void DestinationChanged();
    void OrientationClick();
    void SyncOrientationRadios();
    void ShowMarginLinesState();
    void PlaceLineWidgets();
    void UpdateMarginHint(int line);
    TPreviewGeometry Geometry() const;
    void Behind();
    void Front();
    void ClosePreviewWindow();
    bool WriteReport(TReportFile kind);

    const TPrintObjSettings* m_settings;
    THFGetTextEvent m_onGetText;
    TDefaultTablesEvent m_defaultTables;
    THeaderFooterTable* m_header;
    THeaderFooterTable* m_footer;
    std::unique_ptr<THeaderFooterTable> m_ownedHeader;
    std::unique_ptr<THeaderFooterTable> m_ownedFooter;
    TPrintEntryList m_entries;
    TAddRows m_addRows;
    TListDrag m_drag;
    TMarginLines m_lines;
    std::vector<std::unique_ptr<TSizeableObjectFrame>> m_frames;
    TZepBmpArray m_pages;
    int m_currentPage = 0;
    bool m_busy = false;
    bool m_frameDrag = false;
    bool m_marginDrag = false;
    bool m_marginMoved = false;
    int m_pdfIndex = 0;
    // What the last preview was laid out for: a PDF written afterwards is laid out alike.
    int m_previewTarget = -1;
    bool m_previewManyPagesPdf = false;
    bool m_filling = false;
    QString m_defaultFileName;
    QString m_pdfFolder;
    QString m_htmlFolder;
    QPointer<TKivoPrintPrevDialog> m_previewWindow;

    QWidget* m_panel = nullptr;
    std::vector<QLabel*> m_addLabels;
    std::vector<QToolButton*> m_addButtons;
    std::vector<QLabel*> m_counters;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_break = nullptr;
    QLabel* m_orientationPicture = nullptr;
    QRadioButton* m_landscape = nullptr;
    QRadioButton* m_portrait = nullptr;
    QPushButton* m_printerSetup = nullptr;
    QComboBox* m_destination = nullptr;
    QCheckBox* m_rowTables = nullptr;
    QCheckBox* m_fitCharts = nullptr;
    QWidget* m_bevel = nullptr;
    QWidget* m_image = nullptr;
    QLabel* m_pageNo = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_pageSetup = nullptr;
    QPushButton* m_showMargins = nullptr;
    QPushButton* m_headerFooter = nullptr;
    QPushButton* m_printSettings = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_mainButton = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    std::array<QWidget*, MarginLineCount> m_lineWidgets {};
    std::array<TMyHintWindow*, MarginLineCount> m_hints {};
    bool m_fitVisible = false;
    bool m_rowsVisible = false;
    bool m_landscapeState = false;
};

// Makes the generator's dialogs the real print pages dialog.
void InstallKivoPrintDialog();

} // namespace kivo
