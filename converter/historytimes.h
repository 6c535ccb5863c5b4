#ifndef HISTORYTIMES_H
#define HISTORYTIMES_H

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The times of the history table's rows, as stored (seconds since 1970 UTC).
// 4 bytes a row while every time lies within 2^31 s of the first one (68
// years, always so for real histories); 8 bytes a row otherwise. Not
// thread-safe.
class HistoryTimes
{
public:
    size_t size() const { return m_wide ? m_wideTimes.size() : m_offsets.size(); }
    bool isEmpty() const { return size() == 0; }
    qint64 at(size_t i) const { return m_wide ? m_wideTimes[i] : m_base + m_offsets[i]; }
    qint64 last() const { return at(size() - 1); }
    void append(qint64 time);
    // Appends later's times from index from on.
    void append(const HistoryTimes &later, size_t from);
    void shrinkToFit();

private:
    void widen();

    qint64 m_base = 0;
    std::vector<qint32> m_offsets;
    std::vector<qint64> m_wideTimes;
    bool m_wide = false;
};

#endif
