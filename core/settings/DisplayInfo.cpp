/*
 * Builds plain text in one string, with a carriage return before each added line and a blank
 * before each added text; the x positions are ignored.
 */
#include "core/settings/DisplayInfo.h"

namespace kivo {

void TTextInfo::SetWidth(int32_t width)
{
    if (width < 0)
        width = 0;
    if (m_text.size() > width)
        m_text.truncate(width);
    else
        m_text += QString(width - m_text.size(), QLatin1Char(' '));
}

void TTextInfo::NewLine()
{
    m_text += QChar(13);
}

void TTextInfo::AddLine(const QString& text, int32_t)
{
    m_text += QChar(13) + text;
}

void TTextInfo::AddText(const QString& text, int32_t)
{
    m_text += QLatin1Char(' ') + text;
}

} // namespace kivo
