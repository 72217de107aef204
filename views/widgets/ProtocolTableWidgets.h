#pragma once
// The protocol parameter tables: titled group boxes that lay out, with the parameter view controls, what
// views/protocol/ProtocolTables.h decides a table shows. Built once from a parameter list (the display copy of
// the run's list) and never refreshed; the page controllers free and rebuild them.

#include "views/protocol/ProtocolTables.h"
#include "views/widgets/ProtocolLabelWidgets.h"

#include <QGroupBox>

#include <memory>

namespace kivo {

class TParamTable : public QGroupBox {
    Q_OBJECT

public:
    // Caption " title ", placed at (left, top) inside the box with the box's width less 2 x left.
    TParamTable(QWidget* box, const QString& title, int left, int top);
    ~TParamTable() override;

    // No grid and no list with a view.
    virtual bool IsEmpty() const;
    TProtocolTableKind Kind() const { return m_content.Kind; }
    const TProtocolTableContent& Content() const { return m_content; }

    std::unique_ptr<TParameterGrid> Grid;
    std::unique_ptr<TVerticalParameterList> List;

protected:
    // Takes the content and lays it out; sets the height.
    void Fill(TProtocolTableContent content, const TParamMemoOptions& memoOptions = {});
    virtual void Layout(const TParamMemoOptions& memoOptions);

    TProtocolTableContent m_content;
};

class TBasicsParamTable : public TParamTable {
    Q_OBJECT
public:
    TBasicsParamTable(QWidget* box, TParameterList& list, int left, int top);
    std::unique_ptr<TParameterImage> Image;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

class TKineticTable : public TParamTable {
    Q_OBJECT
public:
    TKineticTable(QWidget* box, TParameterList& list, int left, int top);
    std::unique_ptr<TVerticalParameterList> WellScanList;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

class TOpticTable : public TParamTable {
    Q_OBJECT
public:
    TOpticTable(QWidget* box, TParameterList& list, int left, int top);
};

class TTechOpticTable : public TParamTable {
    Q_OBJECT
public:
    TTechOpticTable(QWidget* box, TParameterList& list, int left, int top);

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

class TPauseSettingTable : public TParamTable {
    Q_OBJECT
public:
    TPauseSettingTable(QWidget* box, TParameterList& list, int left, int top);
};

class TGeneralSettingTable : public TParamTable {
    Q_OBJECT
public:
    TGeneralSettingTable(QWidget* box, TParameterList& list, int left, int top);
    std::unique_ptr<TSingleLabel> PositionLabel;
    std::unique_ptr<TSingleLabel> PositionCompanion;
    std::unique_ptr<TSingleLabel> NormLabel;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

class TUserSettingTable : public TParamTable {
    Q_OBJECT
public:
    TUserSettingTable(QWidget* box, TParameterList& list, int left, int top);
};

class TAuditSignTable : public TParamTable {
    Q_OBJECT
public:
    TAuditSignTable(QWidget* box, TParameterList& list, int left, int top, bool auditFieldsMissing);
    // The memos share the height; the list restacks.
    void Relayout();

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_box;
};

class TCommTable : public TParamTable {
    Q_OBJECT
public:
    TCommTable(QWidget* box, TParameterList& list, int left, int top, const TParamMemoOptions& memoOptions);
    // Also empty when every memo holds only blanks.
    bool IsEmpty() const override;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TInjectionTable : public TParamTable {
    Q_OBJECT
public:
    TInjectionTable(QWidget* box, TParameterList& list, int left, int top);
};

class TCorvinInjectionTable : public TParamTable {
    Q_OBJECT
public:
    TCorvinInjectionTable(QWidget* box, TParameterList& list, int left, int top);
    std::unique_ptr<TVerticalParameterList> ExtraList;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

class TShakingTable : public TParamTable {
    Q_OBJECT
public:
    TShakingTable(QWidget* box, TParameterList& list, int left, int top);
    bool IsEmpty() const override;
    QStringList ShakeModeTexts() const;
    std::vector<std::unique_ptr<TSingleLabel>> ShakeModeLabels;

protected:
    void Layout(const TParamMemoOptions& memoOptions) override;
};

} // namespace kivo
