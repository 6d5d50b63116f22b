/*
 * Formats a call like printf, cuts it to 255 characters and appends it, first erasing the front
 * entry once 64 are held.
 */
#include "cgame/cg_services_calllog.h"

#include <cstdarg>
#include <cstdio>

void CgServiceCallLog::Note(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (m_calls.size() >= kKeptCalls)
        m_calls.erase(m_calls.begin());
    m_calls.emplace_back(text);
}
