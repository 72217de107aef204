#pragma once
// The three protocol pages: "Protocol Information", "Hidden Parameters" and "21 CFR part 11". Each controller
// fills its scroll box with a stack of parameter tables, keeps them laid out, exports them to Excel and, on the
// protocol page, takes comment edits back. All three show one display copy of the run's parameter list (the
// tables write placeholders and used indexes into what they show; the run's own list stays as stored).

#include "views/ViewContracts.h"
#include "views/protocol/ParamViewExport.h"
#include "views/widgets/ProtocolTableWidgets.h"

#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <vector>

namespace kivo {

// The display copy of the shown run's list, shared by the three page controllers.
class TParamDisplayCopy {
public:
    // The copy of the run's list: made anew for another list or when refreshed.
    std::shared_ptr<TParameterList> Get(const TParameterList* run, bool refresh);

private:
    const TParameterList* m_run = nullptr;
    std::shared_ptr<TParameterList> m_copy;
};

class TViewController : public IParamViewController {
public:
    // The scroll box is made here (keyboard focus, scrolling); the page that shows it takes it as a child.
    TViewController(const QString& boxName, std::shared_ptr<TParamDisplayCopy> copies);
    ~TViewController() override;
    TViewController(const TViewController&) = delete;
    TViewController& operator=(const TViewController&) = delete;

    void Build(const TParameterList* parameters, bool force) override;
    void Resize() override { }
    void ExportToExcel(const THeaderInfo&) override { }
    void SetOnCommentChanged(std::function<void(const QString& text)>) override { }
    void SetOnBoxResized(std::function<void()> handler) override;

    QScrollArea* Box() const { return m_box; }
    // The widget the tables stand on.
    QWidget* Content() const;
    // In top-to-bottom order; freed with the controller or the next build.
    const std::vector<TParamTable*>& Tables() const { return m_tables; }
    // The run's list shown; nil before the first build.
    const TParameterList* ParamList() const { return m_runList; }
    // What the tables show.
    TParameterList* DisplayList() const { return m_display.get(); }

    // Layout metrics in pixels.
    static constexpr int LeftMargin = 5;
    int RightReserve() const;
    int FullWidth() const;
    int HalfWidth() const;
    int LeftHalfWidth() const;
    int RightHalfLeft() const;

protected:
    virtual void BuildTables() = 0;
    void AddTable(TParamTable* table);
    // Frees a table that is not added.
    static void Drop(TParamTable*& table);
    virtual void FreeTables();
    // The content widget spans the box and reaches below the last table.
    void FitContent();

    QPointer<QScrollArea> m_box;
    QPointer<QObject> m_resizeFilter;
    std::vector<TParamTable*> m_tables;
    const TParameterList* m_runList = nullptr;
    std::shared_ptr<TParameterList> m_display;
    std::shared_ptr<TParamDisplayCopy> m_copies;
};

class TProtocolViewController : public TViewController, public IParamMemoEvents {
public:
    explicit TProtocolViewController(std::shared_ptr<TParamDisplayCopy> copies = nullptr);

    void Resize() override;
    void ExportToExcel(const THeaderInfo& header) override;
    void SetOnCommentChanged(std::function<void(const QString& text)> handler) override;
    void CommentEdited(TParameterMemo* sender) override;
    void MemoFocusChanged(TParameterMemo* sender, bool focused) override;
    void SetScrollToTopPending(bool pending) override { ScrollToTopPending = pending; }
    bool ScrollToTopIsPending() const override { return ScrollToTopPending; }

    // 0 neither, 1 shaking only, 2 pause only, 3 both.
    int GetPairLayout() const;
    void ArrangePair();

    TShakingTable* ShakingTable = nullptr;
    TPauseSettingTable* PauseTable = nullptr;
    // Set when the page is shown: the first memo focus scrolls the page back to its top.
    bool ScrollToTopPending = false;

protected:
    void BuildTables() override;
    void FreeTables() override;

private:
    std::function<void(const QString&)> m_onCommentChanged;
};

class TTechParamViewController : public TViewController {
public:
    explicit TTechParamViewController(std::shared_ptr<TParamDisplayCopy> copies = nullptr);
    void ExportToExcel(const THeaderInfo& header) override;

protected:
    void BuildTables() override;
};

class TUserParamViewController : public TViewController {
public:
    explicit TUserParamViewController(std::shared_ptr<TParamDisplayCopy> copies = nullptr);
    void Resize() override;

protected:
    void BuildTables() override;
};

} // namespace kivo

#include "views/HeadlessViews.h"
#include "views/widgets/ViewPages.h"

namespace kivo {

// The views factory of the program with widgets: the plate, table, protocol, hidden-parameter and user-parameter
// controllers (the last three share one display copy), the well windows and dialogs.
class TProtocolViewsFactory : public IViewsFactory {
public:
    std::unique_ptr<IPlateViewController> CreatePlateViewController(const QString& name) override;
    std::unique_ptr<ITableViewController> CreateTableViewController() override;
    std::unique_ptr<IColorSettingsDialog> CreateColorSettingsDialog(const std::vector<int32_t>& helpContexts) override;
    std::unique_ptr<IParamViewController> CreateProtocolViewController() override;
    std::unique_ptr<IParamViewController> CreateTechParamViewController() override;
    std::unique_ptr<IParamViewController> CreateUserParamViewController() override;
    std::unique_ptr<IWellStatDialog> CreateWellStatDialog() override;
    std::unique_ptr<IAddWavelengthDialog> CreateAddWavelengthDialog() override;
    void ShowWellDetails(const TWell* well, TRows* rows, const TPlate* plate, IPlateDataSource* dataSource,
        int32_t cycleCount, int32_t cycle) override;
    void CloseWellDetails() override;

private:
    std::shared_ptr<TParamDisplayCopy> m_copies = std::make_shared<TParamDisplayCopy>();
};

// The three parameter pages show their controller's scroll box and the plate page its painted grid; the table page
// and the pages of controllers without widgets are the headless pages'.
class TProtocolViewPages : public IViewPages {
public:
    QWidget* CreatePlatePage(IPlateViewController& controller, QWidget* parent) override;
    QWidget* CreateTablePage(ITableViewController& controller, QWidget* parent) override;
    QWidget* CreateParamPage(IParamViewController& controller, const QString& title, QWidget* parent) override;

private:
    THeadlessViewPages m_headless;
};

} // namespace kivo
