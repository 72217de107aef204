#include "views/widgets/ViewPages.h"

#include "core/Enumerations.h"
#include "core/errors/AuditTrail.h"
#include "views/HeadlessViews.h"
#include "views/widgets/TableCustomFilterDialog.h"
#include "views/widgets/TableView.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace kivo {

QLabel* CreatePlaceholderLabel(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(title);
    return label;
}

// Any other kind of controller leaves m_controller null; the page then shows only its name and is
// never redrawn. OnRedraw is a single callback, so a second page over the same controller would
// replace the first one's.
TPlatePlaceholder::TPlatePlaceholder(IPlateViewController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(dynamic_cast<THeadlessPlateViewController*>(&controller))
{
    setObjectName(QStringLiteral("PlatePlaceholder"));
    setAccessibleName(QStringLiteral("Microplate View"));
    new QVBoxLayout(this);
    if (m_controller)
        m_controller->OnRedraw = [this] { Rebuild(); };
    Rebuild();
}

// The callback captures this page and must not outlive it.
TPlatePlaceholder::~TPlatePlaceholder()
{
    if (m_controller)
        m_controller->OnRedraw = nullptr;
}

QString TPlatePlaceholder::CellText(IPlateDataSource* source, int32_t row, int32_t col)
{
    QString text = MakeWellName(row, col);
    if (!source)
        return text;
    TLines lines(1);
    TRowContent contents(1, CONTID_UNDEF);
    int32_t group = 0;
    double minimum = 0;
    double maximum = 0;
    bool deactivated = false;
    // GetValues takes the column before the row, the reverse of this method's own order. Each
    // nesting level is checked before the next is opened, down to the pointer itself, so a well
    // without a value shows just its name.
    if (!source->GetValues(col, row, lines, group, contents, minimum, maximum, deactivated, false, false, true, 0, 0)
        || lines.front().empty() || lines.front().front().empty() || !lines.front().front().front())
        return text;
    const QVariant value = lines.front().front().front()->Value;
    if (value.typeId() == QMetaType::QString)
        return text + QLatin1Char('\n') + value.toString();
    const double number = value.toDouble();
    // NaN counts as no value. Other numbers are shown with QString's default six significant
    // digits, so 1234567 reads 1.23457e+06.
    return std::isnan(number) ? text : text + QLatin1Char('\n') + QString::number(number);
}

void TPlatePlaceholder::Rebuild()
{
    // Deleting the container removes its labels and its place in the layout; on the first call the
    // pointer is null and nothing happens.
    delete m_cells;
    m_cells = new QWidget(this);
    m_cells->setObjectName(QStringLiteral("PlatePlaceholderCells"));
    auto* grid = new QGridLayout(m_cells);
    const int32_t rows = m_controller ? m_controller->GridRows() : 0;
    const int32_t cols = m_controller ? m_controller->GridColumns() : 0;
    // The grid layout moves the label from this page to m_cells, so the next rebuild deletes it
    // with the rest.
    if (rows == 0 || cols == 0)
        grid->addWidget(CreatePlaceholderLabel(QStringLiteral("Microplate View"), QStringLiteral("PlateEmpty"), this));
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c) {
            // Without a controller both counts are 0, so this dereference is not reached. Wells
            // count from 1 and layout cells from 0.
            auto* cell = new QLabel(CellText(m_controller->DataSource(), r, c), m_cells);
            cell->setObjectName(QStringLiteral("PlateCell_") + MakeWellName(r, c));
            cell->setFrameShape(QFrame::Box);
            cell->setAlignment(Qt::AlignCenter);
            grid->addWidget(cell, r - 1, c - 1);
        }
    layout()->addWidget(m_cells);
}

QWidget* THeadlessViewPages::CreatePlatePage(IPlateViewController& controller, QWidget* parent)
{
    return new TPlatePlaceholder(controller, parent);
}

QWidget* THeadlessViewPages::CreateTablePage(ITableViewController& controller, QWidget* parent)
{
    if (auto* table = dynamic_cast<TTableViewController*>(&controller))
        return new TTableView(*table, parent);
    return CreatePlaceholderLabel(QStringLiteral("Table View"), QStringLiteral("TablePlaceholder"), parent);
}

QWidget* THeadlessViewPages::CreateParamPage(IParamViewController&, const QString& title, QWidget* parent)
{
    // Spaces are removed for the object name only: the title "User Parameters" gives
    // "UserParametersPlaceholder".
    QString name = title;
    name.remove(QLatin1Char(' '));
    return CreatePlaceholderLabel(title, name + QStringLiteral("Placeholder"), parent);
}

IViewPages* GetViewPages()
{
    return Gui().ViewPages.GetOr<THeadlessViewPages>();
}

} // namespace kivo
