#pragma once
// The "Data Inspector" window over one test-run record: a drop-down of the field names and the chosen field's
// value as text. One at a time: opening another frees the open one; closing frees the window and its record.

#include "app/mainwindow/testruns/DataInspector.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kivo {

class TDataInspectorWindow : public QWidget {
    Q_OBJECT

public:
    TDataInspectorWindow(std::unique_ptr<TDataInspector> inspector, QWidget* owner = nullptr);
    ~TDataInspectorWindow() override;

    // Opens the inspector over the run's record (GetTestRunRecord), freeing an open one.
    static TDataInspectorWindow* Open(int32_t testRunNo, QWidget* owner);
    // The open one; nullptr when none.
    static TDataInspectorWindow* Current();

    const TDataInspector& Inspector() const { return *m_inspector; }
    QComboBox* FieldNames() const { return m_fieldNames; }
    QPlainTextEdit* Value() const { return m_value; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSelectedField();

    std::unique_ptr<TDataInspector> m_inspector;
    QLabel* m_title = nullptr;
    QComboBox* m_fieldNames = nullptr;
    QPlainTextEdit* m_value = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kivo
