#ifndef HISTORYCOLUMN_H
#define HISTORYCOLUMN_H

#include <QtGlobal>

#include <cstddef>
#include <vector>

// The samples of one parameter of the history table: sample i stands at
// table row row(i) with value(i); rows ascend and do not repeat.
//
// A row costs 2 bytes: its low 16 bits are kept per sample, and for every
// page of 65536 rows the index of its first sample. Values are kept in
// blocks of 4096 samples: a block whose values take at most 256 distinct
// bit patterns (a sensor seldom reads more within a block) keeps them once
// and a byte per sample, any other block 8 bytes per sample. So a sample
// takes 3 to 10 bytes, and every value comes back bit for bit as it was put.
// Not thread-safe.
class HistoryColumn
{
public:
    size_t size() const { return m_rowLow.size(); }
    bool isEmpty() const { return m_rowLow.empty(); }
    qint32 row(size_t i) const;
    double value(size_t i) const
    {
        const size_t block = i >> blockBits;
        const size_t offset = i & (blockSize - 1);
        if (block == m_blocks.size())
            return m_open[offset];
        const ValueBlock &values = m_blocks[block];
        return values.codes.empty() ? values.table[offset] : values.table[values.codes[offset]];
    }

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
                visit(qint32(page << 16) | m_rowLow[i], value(i));
        }
    }

    // Calls visit(value) for the values in order, each value of a block
    // that keeps them as a table only once, where it first comes: for
    // questions that a repeat does not change (a range, whether any value
    // is above a limit), at a fraction of the samples.
    template <typename Visit> void forEachDistinctValue(Visit visit) const
    {
        for (const ValueBlock &block : m_blocks)
            for (double value : block.table)
                visit(value);
        for (double value : m_open)
            visit(value);
    }

    // The smallest and largest finite value among the samples; false when
    // there is none. Kept while the samples come, so that asking costs
    // nothing (the rare replaced value makes it look through the values).
    bool finiteRange(double *low, double *high) const;

    // Adds a sample at a row after the last sample's; at the last sample's
    // own row it replaces that sample's value.
    void put(qint32 row, double value);
    // Puts every sample of later, offset rows further on, as put() would.
    void append(const HistoryColumn &later, qint32 offset);
    void shrinkToFit();

private:
    static constexpr int blockBits = 12;
    static constexpr size_t blockSize = size_t(1) << blockBits;

    // Either the block's values (codes empty) or its distinct values, which
    // codes index.
    struct ValueBlock
    {
        std::vector<double> table;
        std::vector<quint8> codes;
    };
    void sealOpenBlock();
    void widenRange(double value);
    void push(qint32 row, double value);

    std::vector<quint16> m_rowLow;
    std::vector<qint32> m_pageStart;
    std::vector<ValueBlock> m_blocks;
    // The values after the last full block; never empty while the column
    // is not, so the last sample can be replaced in place.
    std::vector<double> m_open;
    qint32 m_lastRow = -1;
    // The range of the finite values put, unless one was replaced since.
    double m_low = 0;
    double m_high = 0;
    bool m_anyFinite = false;
    bool m_rangeStale = false;
};

#endif
