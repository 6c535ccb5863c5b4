#ifndef HISTORYCOLUMN_H
#define HISTORYCOLUMN_H

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The samples of one parameter of the history table: sample i stands at
// table row row(i) with value(i); rows ascend and do not repeat.
//
// A row costs 2 bytes: its low 16 bits are kept per sample, and for every
// page of 65536 rows the index of its first sample, so that a history of
// millions of samples stays small (a value takes 8 bytes, a whole sample
// 10). Not thread-safe.
class HistoryColumn
{
public:
    size_t size() const { return m_values.size(); }
    bool isEmpty() const { return m_values.empty(); }
    qint32 row(size_t i) const;
    double value(size_t i) const { return m_values[i]; }
    const std::vector<double> &values() const { return m_values; }

    // The index of the last sample at or before row, -1 when the column has
    // none there.
    std::ptrdiff_t sampleAtOrBefore(qint32 row) const;

    // Calls visit(row, value) for every sample in order, without a search
    // per sample.
    template <typename Visit> void forEach(Visit visit) const
    {
        for (size_t page = 0; page < m_pageStart.size(); ++page) {
            const size_t end = page + 1 < m_pageStart.size() ? size_t(m_pageStart[page + 1]) : size();
            for (size_t i = size_t(m_pageStart[page]); i < end; ++i)
                visit(qint32(page << 16) | m_rowLow[i], m_values[i]);
        }
    }

    // Adds a sample at a row after the last sample's; at the last sample's
    // own row it replaces that sample's value.
    void put(qint32 row, double value);
    void shrinkToFit();

private:
    std::vector<quint16> m_rowLow;
    std::vector<qint32> m_pageStart;
    std::vector<double> m_values;
    qint32 m_lastRow = -1;
};

#endif
