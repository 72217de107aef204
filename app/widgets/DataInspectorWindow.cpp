/*
 * Shows the fields of one test run, one at a time: the combo box picks a field and the read-only
 * text box shows its value from the inspector. Open replaces an earlier window, so at most one
 * opened that way exists at a time. The window deletes itself on closing, and the shared pointer
 * behind Open and Current then becomes null.
 */
#include "app/widgets/DataInspectorWindow.h"

#include "data/DataSet.h"
#include "data/testruns/TestRun.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace kivo {

namespace {

QPointer<TDataInspectorWindow>& openInspector()
{
    static QPointer<TDataInspectorWindow> form;
    return form;
}

} // namespace

TDataInspectorWindow::TDataInspectorWindow(std::unique_ptr<TDataInspector> inspector, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_inspector(std::move(inspector))
{
    setObjectName(QStringLiteral("DataInspector"));
    setWindowTitle(QStringLiteral("Data Inspector"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_title = new QLabel(m_inspector->Title(), this);
    m_title->setObjectName(QStringLiteral("LTRNO"));
    auto* caption = new QLabel(QStringLiteral("Database Field Name"), this);
    caption->setObjectName(QStringLiteral("cxLabel1"));
    m_fieldNames = new QComboBox(this);
    m_fieldNames->setObjectName(QStringLiteral("CBFieldName"));
    m_fieldNames->addItems(m_inspector->FieldNames());
    caption->setBuddy(m_fieldNames);
    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(QStringLiteral("MMemoFieldValue"));
    m_value->setReadOnly(true);
    m_value->setAccessibleName(QStringLiteral("Field value"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("BClose"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_title, 0, 0, 1, 2);
    layout->addWidget(caption, 1, 0);
    layout->addWidget(m_fieldNames, 1, 1);
    layout->addWidget(m_value, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    setTabOrder(m_fieldNames, m_value);
    setTabOrder(m_value, m_close);

    // Connected after addItems(), which already selects the first entry, so that change goes
    // unnoticed here and showEvent() fills in the first value.
    connect(m_fieldNames, &QComboBox::currentIndexChanged, this, &TDataInspectorWindow::ShowSelectedField);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    resize(480, 360);
}

TDataInspectorWindow::~TDataInspectorWindow() = default;

TDataInspectorWindow* TDataInspectorWindow::Open(int32_t testRunNo, QWidget* owner)
{
    // Deleting directly, not through close(), removes the old window and clears the shared pointer
    // before the new one is made.
    if (TDataInspectorWindow* previous = openInspector())
        delete previous;
    // Without a test run manager the inspector gets a null record along with the number.
    ITestRunManager* runs = GetTestRunManager();
    auto* form = new TDataInspectorWindow(
        std::make_unique<TDataInspector>(testRunNo, runs ? runs->GetTestRunRecord(testRunNo) : nullptr), owner);
    openInspector() = form;
    form->show();
    return form;
}

TDataInspectorWindow* TDataInspectorWindow::Current()
{
    return openInspector();
}

void TDataInspectorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowSelectedField();
    raise();
    activateWindow();
}

void TDataInspectorWindow::ShowSelectedField()
{
    // The index is -1 when the combo box has no entries, and it is passed on to FieldValue() as it
    // is.
    m_value->clear();
    m_value->setPlainText(m_inspector->FieldValue(m_fieldNames->currentIndex()));
}

} // namespace kivo
