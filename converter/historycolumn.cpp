#include "converter/historycolumn.h"

#include <algorithm>

namespace {
const int pageBits = 16;
}

qint32 HistoryColumn::row(size_t i) const
{
    const auto next = std::upper_bound(m_pageStart.begin(), m_pageStart.end(), qint32(i));
    const qint32 page = qint32(next - m_pageStart.begin()) - 1;
    return (page << pageBits) | m_rowLow[i];
}

std::ptrdiff_t HistoryColumn::sampleAtOrBefore(qint32 row) const
{
    if (row < 0)
        return -1;
    const size_t page = size_t(row >> pageBits);
    if (page >= m_pageStart.size())
        return std::ptrdiff_t(size()) - 1;
    const auto begin = m_rowLow.begin() + m_pageStart[page];
    const auto end = page + 1 < m_pageStart.size() ? m_rowLow.begin() + m_pageStart[page + 1]
                                                   : m_rowLow.end();
    const quint16 low = quint16(row & ((1 << pageBits) - 1));
    return (std::upper_bound(begin, end, low) - m_rowLow.begin()) - 1;
}

void HistoryColumn::put(qint32 row, double value)
{
    if (row == m_lastRow && !m_values.empty()) {
        m_values.back() = value;
        return;
    }
    const size_t page = size_t(row >> pageBits);
    while (m_pageStart.size() <= page)
        m_pageStart.push_back(qint32(m_values.size()));
    m_rowLow.push_back(quint16(row & ((1 << pageBits) - 1)));
    m_values.push_back(value);
    m_lastRow = row;
}

void HistoryColumn::shrinkToFit()
{
    m_rowLow.shrink_to_fit();
    m_pageStart.shrink_to_fit();
    m_values.shrink_to_fit();
}
