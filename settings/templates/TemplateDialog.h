#pragma once
// The template dialog without its widgets: which controls each mode shows, the template and protocol lists as item
// models, the attributes check, and the create, assign and button confirmations. The form (settings/widgets/
// TemplateDialogs.h) mirrors this state and forwards the user's actions; the owner does the work in OnConfirm.

#include "settings/SettingsContracts.h"
#include "settings/templates/Templates.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kivo {

// What a mode shows and how it starts.
struct TTemplateDialogLayout {
    QString Caption;
    bool Header = false;
    bool TemplateGrid = false;
    bool ProtocolGrid = false;
    bool NameEdit = false;
    bool Description = true;
    bool DescriptionReadOnly = true;
    bool AttributesGrid = false;
    bool AssignedLabel = false;
    bool ButtonName = false;
    bool ProtocolCheck = false;
    QString ButtonText;
    int MinHeight = 500;
    bool FinishedAtStart = false;
    int HelpContext = 0;
};
TTemplateDialogLayout TemplateDialogLayout(TTemplateDialogMode mode);

// The allowed methods' display names joined by "; ".
QString AllowedMethodNames(const TTemplateXMLFile& templateFile);
QString RunKindText(bool hasCycles);

// The refusal of template management for an execute-only user: a box and a log line; true when refused.
bool RefuseTemplateManagement(const QString& action);

// Rows of objects shown as texts by column, sorted on the shown texts.
template <class T> class TTextRowsModel : public QAbstractTableModel {
public:
    TTextRowsModel(std::vector<T*> rows, QStringList titles, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(std::move(rows))
        , m_titles(std::move(titles))
    { }
    virtual QString Text(int row, int column) const = 0;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
            return {};
        return Text(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
            return {};
        return m_titles.at(section);
    }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override
    {
        emit layoutAboutToBeChanged();
        std::vector<std::pair<QString, T*>> keyed;
        for (int row = 0; row < rowCount(); ++row)
            keyed.emplace_back(Text(row, column), m_rows[size_t(row)]);
        std::stable_sort(keyed.begin(), keyed.end(), [order](const auto& a, const auto& b) {
            const int compared = QString::localeAwareCompare(a.first, b.first);
            return order == Qt::AscendingOrder ? compared < 0 : compared > 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_rows[i] = keyed[i].second;
        emit layoutChanged();
    }
    T* At(int row) const { return row >= 0 && row < rowCount() ? m_rows[size_t(row)] : nullptr; }
    int RowOf(const T* item) const
    {
        const auto found = std::find(m_rows.begin(), m_rows.end(), item);
        return found == m_rows.end() ? -1 : int(found - m_rows.begin());
    }

private:
    std::vector<T*> m_rows;
    QStringList m_titles;
};

// A list of templates; the Manage Templates list adds the assigned protocols.
class TTemplateData : public TTextRowsModel<TTemplateXMLFile> {
public:
    TTemplateData(std::vector<TTemplateXMLFile*> templates, bool withProtocols, QObject* parent = nullptr);
    QString Text(int row, int column) const override;
    TTemplateXMLFile* TemplateAt(int row) const { return At(row); }
};

// The reader protocols.
class TProtocolData : public TTextRowsModel<TProtocol> {
public:
    explicit TProtocolData(std::vector<TProtocol*> protocols, QObject* parent = nullptr);
    QString Text(int row, int column) const override;
    TProtocol* ProtocolAt(int row) const { return At(row); }
};

// One cell of the "Verify Attributes:" grid.
struct TAttributeCell {
    QString Text;
    bool Fixed = false; // grey
    bool Mismatch = false; // a "no": filled 255, 0, 17 and framed in red
};

class TTemplateDialogController : public QObject {
    Q_OBJECT

public:
    // The main window's modes.
    TTemplateDialogController(const QString& targetName, bool hasCycles, TMessTypID messTyp, TTemplateDialogMode mode,
        QObject* parent = nullptr);
    // The protocol mode, for a template of the caller's manager.
    TTemplateDialogController(TTemplateXMLFile* templateFile, QObject* parent = nullptr);
    ~TTemplateDialogController() override;

    TTemplateDialogMode Mode() const { return m_mode; }
    const TTemplateDialogLayout& Layout() const { return m_layout; }
    QString HeaderText() const;
    QString TargetName() const { return m_targetName; }
    TMessTypID RunMessTyp() const { return m_messTyp; }
    bool RunHasCycles() const { return m_hasCycles; }

    // FormShow: the manager and its lists on first show, the protocol message, the models.
    void FormShow();
    TTemplateManager* Manager() const { return m_manager.get(); }
    TTemplateData* TemplateModel() const { return m_templateModel; }
    TProtocolData* ProtocolModel() const { return m_protocolModel; }

    // The template grid's selection in row order; the first is focused. Empty clears the choice.
    void SetSelectedTemplates(const std::vector<TTemplateXMLFile*>& selected);
    void SelectTemplateByName(const QString& name);
    void SetSelectedProtocols(const std::vector<TProtocol*>& selected);
    TTemplateXMLFile* SelectedTemplate() const { return m_selected; }
    const std::vector<TProtocol*>& SelectedProtocols() const { return m_selectedProtocols; }

    QString TemplateName() const { return m_templateName; }
    void SetTemplateName(const QString& name);
    QString Description() const { return m_description; }
    void SetDescription(const QString& text) { m_description = text; }
    void SetDescriptionLines(const QStringList& lines);
    QString ButtonNameText() const { return m_buttonNameText; }
    void SetButtonNameText(const QString& text);
    QString ButtonName() const { return m_buttonName; }
    QString AssignedLabel() const { return m_assignedLabel; }
    bool AssignEnabled() const { return m_assignEnabled; }
    bool ProtocolCheckEnabled() const { return m_protocolCheckEnabled; }
    bool ProtocolChecked() const { return m_protocolChecked; }
    void SetProtocolChecked(bool checked);
    bool Finished() const { return m_finished; }
    TAttributeCell AttributeCell(int row, int column) const;

    void BAssignClick();
    void BCreateClick();
    void BSaveClick();
    void BCloseClick();
    // False when the user keeps an unfinished dialog open.
    bool CanClose();
    void AssignTemplateToRunProtocol();

    // The owner's work: assign and button modes after the checks; create mode before the protocol assignment
    // (the owner saves the template under TemplateName()).
    std::function<void(TTemplateDialogController&)> OnConfirm;

signals:
    void Changed();
    // The controller chose a template (by name or on a refill): the form focuses its row.
    void SelectionChanged();
    void CloseRequested();

private:
    void UpdateTemplateState();
    bool ExecuteOnly() const;

    TTemplateDialogMode m_mode;
    TTemplateDialogLayout m_layout;
    QString m_targetName;
    bool m_hasCycles = false;
    TMessTypID m_messTyp = MESSID_UNDEF;
    std::unique_ptr<TTemplateManager> m_manager;
    TTemplateData* m_templateModel = nullptr;
    TProtocolData* m_protocolModel = nullptr;
    TTemplateXMLFile* m_selected = nullptr;
    std::unique_ptr<TTemplateXMLFile> m_created; // the create mode's saved template, read back
    std::vector<TProtocol*> m_selectedProtocols;
    QString m_templateName;
    QString m_description;
    QString m_buttonNameText;
    QString m_buttonName;
    QString m_assignedLabel;
    bool m_assignEnabled = false;
    bool m_protocolCheckEnabled = false;
    bool m_protocolChecked = false;
    bool m_finished = false;
};

} // namespace kivo
