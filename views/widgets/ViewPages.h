#pragma once
// The page widgets of the plate, table and protocol views, each shown over its controller. The pages are the
// registry's ViewPages slot, filled with the real ones by InstallViewsWidgets; tests put their own in front with
// TScopedGuiSlot on Gui().ViewPages. Without the views' widgets (tests of other folders) the headless pages answer
// with the least a test can check: a label naming the page's view and, for the plate, one labelled cell per well of
// the controller's data source.

#include "core/Manager.h"
#include "core/widgets/GuiRegistry.h"
#include "views/ViewContracts.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace kivo {

class IViewPages {
public:
    virtual ~IViewPages() = default;
    virtual QWidget* CreatePlatePage(IPlateViewController& controller, QWidget* parent) = 0;
    virtual QWidget* CreateTablePage(ITableViewController& controller, QWidget* parent) = 0;
    // The protocol, hidden-parameter and user-parameter pages; title: the page's caption.
    virtual QWidget* CreateParamPage(IParamViewController& controller, const QString& title, QWidget* parent) = 0;
};

// Never nullptr.
IViewPages* GetViewPages();

class THeadlessPlateViewController;

// The plate page of the headless view pages (no microplate view installed): one cell per well of the grid, labelled
// with the well's name and the first value its data source gives; rebuilt whenever the controller redraws.
class TPlatePlaceholder : public QWidget {
    Q_OBJECT

public:
    TPlatePlaceholder(IPlateViewController& controller, QWidget* parent);
    ~TPlatePlaceholder() override;
    void Rebuild();
    // The text shown for a well (1-based row and column): the well's name and its first value, when it has one.
    static QString CellText(IPlateDataSource* source, int32_t row, int32_t col);

private:
    THeadlessPlateViewController* m_controller;
    QWidget* m_cells = nullptr;
};

// A headless page: a label with the name of its view.
QLabel* CreatePlaceholderLabel(const QString& title, const QString& objectName, QWidget* parent);

class THeadlessViewPages : public IViewPages {
public:
    QWidget* CreatePlatePage(IPlateViewController& controller, QWidget* parent) override;
    // The table view over a table view controller; the name label over any other.
    QWidget* CreateTablePage(ITableViewController& controller, QWidget* parent) override;
    QWidget* CreateParamPage(IParamViewController& controller, const QString& title, QWidget* parent) override;
};

} // namespace kivo
