/*
 * Keeps one format record for all threads, filled from the system locale on first use. Readers
 * copy the record under a mutex, while the decimal separator is mirrored in an atomic for reading
 * without the lock. Each SetFormatSettings call updates both and then moves the change counter.
 */
#include "core/formats/FormatSettings.h"

#include <QLocale>

#include <atomic>
#include <mutex>

namespace kivo {

namespace {

struct Store {
    std::mutex mutex;
    TFormatSettings settings = SystemFormatSettings();
    // Initialised from the member above it, so settings must stay declared before decimal.
    std::atomic<char16_t> decimal {settings.DecimalSeparator.unicode()};
    std::atomic<uint64_t> changes {0};
};

Store& store()
{
    static Store s;
    return s;
}

// Finds the separator inside a pattern: "dd.MM.yyyy" gives ".". Spaces and the quotes around
// literal text are passed over; a pattern without a separator gives the fallback.
QChar firstSeparatorIn(const QString& pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('\''))
            return c;
    return fallback;
}

} // namespace

TFormatSettings SystemFormatSettings()
{
    const QLocale loc = QLocale::system();
    TFormatSettings s;
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    s.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    s.ThousandSeparator = grp.isEmpty() ? QLatin1Char(',') : grp.at(0);
    s.ShortDateFormat = loc.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = loc.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = loc.timeFormat(QLocale::ShortFormat);
    s.LongTimeFormat = loc.timeFormat(QLocale::LongFormat);
    s.TimeSeparator = firstSeparatorIn(s.LongTimeFormat, QLatin1Char(':'));
    s.DateSeparator = firstSeparatorIn(s.ShortDateFormat, QLatin1Char('/'));
    return s;
}

TFormatSettings GetFormatSettings()
{
    std::lock_guard<std::mutex> lock(store().mutex);
    return store().settings;
}

QChar CurrentDecimalSeparator()
{
    return QChar(store().decimal.load(std::memory_order_acquire));
}

void SetFormatSettings(const TFormatSettings& settings)
{
    std::lock_guard<std::mutex> lock(store().mutex);
    store().settings = settings;
    store().decimal.store(settings.DecimalSeparator.unicode(), std::memory_order_release);
    // Counted last, so whoever sees the new number also finds the new separator. It takes no lock,
    // which is why it can be called while the mutex is held.
    NoteFormatsChanged();
}

void ResetFormatSettings()
{
    SetFormatSettings(SystemFormatSettings());
}

uint64_t FormatsChangeCount()
{
    return store().changes.load(std::memory_order_acquire);
}

void NoteFormatsChanged()
{
    store().changes.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace kivo
