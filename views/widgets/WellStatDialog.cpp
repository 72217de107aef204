/*
 * Lets the user pair a statistic method with an input process and passes the pair on through a
 * callback. The caller supplies the inputs with SetProcessList and, for an existing statistic,
 * SetChangedProcess before showing the dialog. Each show resets the method and re-enables the
 * buttons; OK stores both choices in members and then calls the handler, which reads them back
 * through the getters.
 */
#include "views/widgets/WellStatDialog.h"

#include "core/Enumerations.h"
#include "core/ProgramServices.h"
#include "core/widgets/GuiHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kivo {

// Builds the widgets only; the method list stays empty until the first show event fills it.
TWellStatDialog::TWellStatDialog(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("WellStatDialog"));
    setWindowTitle(QStringLiteral("Select statistic method"));
    setModal(false);
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PCWellCalculation"));
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("PWellStatistic"));
    pages->addTab(page, QStringLiteral("Well Statistics"));
    auto* group = new QGroupBox(QStringLiteral(" Statistics over selected Wells "), page);
    group->setObjectName(QStringLiteral("GBWellStat"));
    m_methods = new QComboBox(group);
    m_methods->setObjectName(QStringLiteral("CBMethod"));
    m_inputs = new QComboBox(group);
    m_inputs->setObjectName(QStringLiteral("BasedOnProcess"));
    m_inputs->setMinimumWidth(260);
    auto* methodLabel = new QLabel(QStringLiteral("Select the calculation method:"), group);
    methodLabel->setObjectName(QStringLiteral("Label24"));
    methodLabel->setBuddy(m_methods);
    auto* inputLabel = new QLabel(QStringLiteral("Select the input data:"), group);
    inputLabel->setObjectName(QStringLiteral("Label25"));
    inputLabel->setBuddy(m_inputs);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(methodLabel);
    groupLayout->addWidget(m_methods);
    groupLayout->addWidget(inputLabel);
    groupLayout->addWidget(m_inputs);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("BOK"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BCancel"));
    // Cancel just closes, so the confirm handler doesn't run and the stored selection is left as
    // it was.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("BHelp"));
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpContext); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    adjustSize();
    // Comes after adjustSize(), which would otherwise resize the window over the restored bounds.
    RestoreBounds(this, QStringLiteral("WellStatDialog"));
}

TWellStatDialog::~TWellStatDialog() = default;

// An empty list leaves the earlier inputs in place. The entries hold bare process pointers, so the
// list must be refilled before a listed process is destroyed.
void TWellStatDialog::SetProcessList(const TProcessCaptionList& processes)
{
    if (processes.empty())
        return;
    m_inputs->clear();
    // Stored as void*, the type OkClicked() has to ask for when it casts back.
    for (const auto& [caption, process] : processes)
        m_inputs->addItem(caption, QVariant::fromValue(static_cast<void*>(process)));
    m_inputs->setCurrentIndex(0);
}

// Call this after Show(): the list is filled by then, and showing would reset the choice to 0.
void TWellStatDialog::SelectMethod(int32_t index)
{
    m_methods->setCurrentIndex(m_methods->findData(index));
    m_methodIndex = index;
}

void TWellStatDialog::showEvent(QShowEvent* event)
{
    m_methodIndex = 0;
    // Filled once, then kept for later shows. The item data is the position in StatCalcNames,
    // which GetMethod() casts to TStatCalc, so both must keep the same order: the third name
    // carries 2 and yields TStatCalc(2).
    if (m_methods->count() == 0)
        for (int32_t i = 0; i < int32_t(std::size(StatCalcNames)); ++i)
            m_methods->addItem(QString::fromLatin1(StatCalcNames[i]), i);
    m_methods->setCurrentIndex(0);
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
    // A changed statistic keeps its input.
    m_inputs->setEnabled(m_changed == nullptr);
    QDialog::showEvent(event);
}

void TWellStatDialog::OkClicked()
{
    if (m_methods->currentIndex() < 0)
        return;
    // Both buttons go off before the handler runs, so a second click can't confirm twice; the next
    // show turns them on again.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_methodIndex = m_methods->currentData().toInt();
    // With no inputs listed, the data is an invalid QVariant and the selected process becomes
    // null.
    m_selected = static_cast<TEvaluationProcess*>(m_inputs->currentData().value<void*>());
    if (m_onConfirm)
        m_onConfirm(*this);
}

} // namespace kivo
