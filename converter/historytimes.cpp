/*
 * Keeps a growing list of times as 32-bit offsets from the first one, and changes for good to full
 * 64-bit values once a time does not fit.
 */
#include "converter/historytimes.h"

#include <limits>

void HistoryTimes::append(qint64 time)
{
    if (!m_wide) {
        if (m_offsets.empty())
            m_base = time;
        // Compared without forming the difference, which could overflow.
        const qint64 low = std::numeric_limits<qint32>::min();
        const qint64 high = std::numeric_limits<qint32>::max();
        // With base 0, time 2147483648 is one above high, so the list widens.
        const bool fits = m_base >= 0 ? (time >= m_base + low && time - m_base <= high)
                                      : (time <= m_base + high && time - m_base >= low);
        if (fits) {
            m_offsets.push_back(qint32(time - m_base));
            return;
        }
        widen();
    }
    m_wideTimes.push_back(time);
}

void HistoryTimes::append(const HistoryTimes &later, size_t from)
{
    if (m_wide)
        m_wideTimes.reserve(size() + later.size() - from);
    else
        m_offsets.reserve(size() + later.size() - from);
    // Offsets can't be copied over: the two bases may differ, and this list may widen midway.
    for (size_t i = from; i < later.size(); ++i)
        append(later.at(i));
}

void HistoryTimes::widen()
{
    m_wideTimes.reserve(m_offsets.size() + 1);
    for (qint32 offset : m_offsets)
        m_wideTimes.push_back(m_base + offset);
    // Frees the offsets' memory, which clear() would keep.
    m_offsets = std::vector<qint32>();
    m_wide = true;
}

void HistoryTimes::shrinkToFit()
{
    m_offsets.shrink_to_fit();
    m_wideTimes.shrink_to_fit();
}
