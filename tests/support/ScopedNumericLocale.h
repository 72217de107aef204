#pragma once
// The C library's LC_NUMERIC set for the life of the object, as Qt's start sets it from the environment, and then
// put back. Active() is false when the locale is not generated on this machine (scripts/install-deps.sh makes
// de_DE.UTF-8).

#include <clocale>
#include <string>

namespace kivo::test {

class ScopedNumericLocale {
public:
    explicit ScopedNumericLocale(const char* name)
        : m_old(std::setlocale(LC_NUMERIC, nullptr))
        , m_active(std::setlocale(LC_NUMERIC, name) != nullptr)
    { }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    ScopedNumericLocale(const ScopedNumericLocale&) = delete;
    ScopedNumericLocale& operator=(const ScopedNumericLocale&) = delete;

    bool Active() const { return m_active; }
    // The decimal point the C library's printf writes on this thread now.
    static char DecimalPoint() { return *std::localeconv()->decimal_point; }

private:
    std::string m_old;
    bool m_active;
};

} // namespace kivo::test
