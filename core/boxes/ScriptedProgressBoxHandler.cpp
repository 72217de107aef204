/*
 * Turns progress boxes into records of what was done to them. ShowBox makes a record that the
 * handler and the view share, so it can still be read after the view is gone; the view's
 * destructor marks it closed.
 */
#include "core/boxes/ScriptedProgressBoxHandler.h"

namespace kivo {

namespace {

class TScriptedView : public IProgressBoxView {
public:
    TScriptedView(
        std::shared_ptr<ScriptedProgressBoxHandler::Record> record, int abortAfter, std::function<void(int)> onBarMoved)
        : m_record(std::move(record))
        , m_abortAfter(abortAfter)
        , m_onBarMoved(std::move(onBarMoved))
    {
        if (m_abortAfter == 0)
            m_record->Aborted = m_record->Request.WithAbort;
    }
    ~TScriptedView() override { m_record->Open = false; }

    void SetBarPosition(int percent) override
    {
        m_record->Positions.push_back(percent);
        // Counts calls, not distinct positions: with 3 the third move sets the flag, before the
        // callback runs. A box without an abort button ignores the count.
        if (m_abortAfter > 0 && int(m_record->Positions.size()) >= m_abortAfter && m_record->Request.WithAbort)
            m_record->Aborted = true;
        if (m_onBarMoved)
            m_onBarMoved(percent);
    }
    void SetTopPosition(int32_t top) override { m_record->TopPositions.push_back(top); }
    bool Aborted() const override { return m_record->Aborted; }
    void SetText(const QString& text) override { m_record->Texts << text; }

private:
    std::shared_ptr<ScriptedProgressBoxHandler::Record> m_record;
    int m_abortAfter;
    std::function<void(int)> m_onBarMoved;
};

} // namespace

std::unique_ptr<IProgressBoxView> ScriptedProgressBoxHandler::ShowBox(const TProgressBoxRequest& request)
{
    auto record = std::make_shared<Record>();
    record->Request = request;
    m_records.push_back(record);
    const int abortAfter = m_abortAfter;
    // The setting serves one box; the next one is back to no abort unless it is set again.
    m_abortAfter = -1;
    return std::make_unique<TScriptedView>(record, abortAfter, OnBarMoved);
}

} // namespace kivo
