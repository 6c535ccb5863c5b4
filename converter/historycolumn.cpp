/*
 * Stores a column of samples compactly, as rising row numbers with a double each. A row is split
 * into a 16-bit low part per sample and a page, found through the index of each page's first
 * sample. Values gather in an open block, which is sealed into one-byte codes with a table, or
 * kept plain when too varied. put and append both add through push, which relies on rows coming in
 * rising order. The finite range is widened along the way and recounted once an overwritten value
 * has made it stale.
 */
#include "converter/historycolumn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

const int pageBits = 16;

// The distinct bit patterns among values, in the order they first come, and
// for each value the index of its pattern; false when there are more than
// 256. Bit patterns, not numbers: 0.0 and -0.0 differ, and every NaN keeps
// its own bits.
bool distinctCodes(const std::vector<double> &values, std::vector<double> *table,
                   std::vector<quint8> *codes)
{
    // Open addressing over twice the largest table.
    constexpr int slotBits = 9;
    constexpr size_t slots = size_t(1) << slotBits;
    std::array<quint64, slots> keys;
    std::array<qint16, slots> index;
    index.fill(-1);
    table->clear();
    codes->resize(values.size());
    quint64 lastKey = 0;
    quint8 lastCode = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        quint64 key;
        std::memcpy(&key, &values[i], sizeof key);
        // Values often repeat the one before.
        if (i > 0 && key == lastKey) {
            (*codes)[i] = lastCode;
            continue;
        }
        size_t slot = size_t((key * 0x9E3779B97F4A7C15ULL) >> (64 - slotBits));
        // At most 256 of the 512 slots are ever taken, so the probing always ends at the key or at
        // a free slot.
        while (index[slot] >= 0 && keys[slot] != key)
            slot = (slot + 1) & (slots - 1);
        if (index[slot] < 0) {
            if (table->size() == 256)
                return false;
            keys[slot] = key;
            index[slot] = qint16(table->size());
            table->push_back(values[i]);
        }
        lastKey = key;
        lastCode = quint8(index[slot]);
        (*codes)[i] = lastCode;
    }
    return true;
}

} // namespace

qint32 HistoryColumn::row(size_t i) const
{
    // A page without samples has the same start as the next one, and upper_bound steps past such
    // repeats. Rows 5, 6, 7 and 131080 give starts 0, 3, 3; sample 3 then falls in page 2, and
    // 131072 + 8 is its row.
    const auto next = std::upper_bound(m_pageStart.begin(), m_pageStart.end(), qint32(i));
    const qint32 page = qint32(next - m_pageStart.begin()) - 1;
    return (page << pageBits) | m_rowLow[i];
}

std::ptrdiff_t HistoryColumn::sampleAtOrBefore(qint32 row) const
{
    if (row < 0)
        return -1;
    const size_t page = size_t(row >> pageBits);
    // Past the last page the answer is the last sample, or -1 in an empty column.
    if (page >= m_pageStart.size())
        return std::ptrdiff_t(size()) - 1;
    const auto begin = m_rowLow.begin() + m_pageStart[page];
    const auto end = page + 1 < m_pageStart.size() ? m_rowLow.begin() + m_pageStart[page + 1]
                                                   : m_rowLow.end();
    const quint16 low = quint16(row & ((1 << pageBits) - 1));
    // When the page has nothing at or before the row, the search stops at its begin, and the
    // result is the last sample of an earlier page, or -1.
    return (std::upper_bound(begin, end, low) - m_rowLow.begin()) - 1;
}

bool HistoryColumn::finiteRange(double *low, double *high) const
{
    if (!m_rangeStale) {
        *low = m_low;
        *high = m_high;
        return m_anyFinite;
    }
    // The overwritten value may have been an extreme, so the range is built again from the values
    // still held.
    HistoryColumn recount;
    forEachDistinctValue([&recount](double value) { recount.widenRange(value); });
    return recount.finiteRange(low, high);
}

void HistoryColumn::widenRange(double value)
{
    if (!std::isfinite(value))
        return;
    // The first finite value sets both bounds, which is why m_anyFinite is set only after the two
    // tests.
    if (!m_anyFinite || value < m_low)
        m_low = value;
    if (!m_anyFinite || value > m_high)
        m_high = value;
    m_anyFinite = true;
}

void HistoryColumn::put(qint32 row, double value)
{
    // A second value for the last row replaces the first. That sample is still in m_open, because
    // push seals a full block only when a further sample arrives.
    if (row == m_lastRow && !isEmpty()) {
        m_open.back() = value;
        m_rangeStale = true;
        return;
    }
    widenRange(value);
    push(row, value);
}

// A sample after the last one's row.
inline void HistoryColumn::push(qint32 row, double value)
{
    if (m_open.size() == blockSize)
        sealOpenBlock();
    const size_t page = size_t(row >> pageBits);
    // Skipped pages get the same start as the page now begun, which marks them as empty.
    while (m_pageStart.size() <= page)
        m_pageStart.push_back(qint32(size()));
    m_rowLow.push_back(quint16(row & ((1 << pageBits) - 1)));
    m_open.push_back(value);
    m_lastRow = row;
}

void HistoryColumn::append(const HistoryColumn &later, qint32 offset)
{
    if (later.isEmpty())
        return;
    // Its range becomes part of this one's, unless its first sample takes
    // the place of this one's last.
    double low = 0;
    double high = 0;
    if (later.finiteRange(&low, &high)) {
        widenRange(low);
        widenRange(high);
    }
    size_t i = 0;
    // Where the two columns meet in one row, the later one's value wins and its first sample is
    // not pushed again.
    if (!isEmpty() && offset + later.row(0) == m_lastRow) {
        m_open.back() = later.value(0);
        m_rangeStale = true;
        i = 1;
    }
    m_rowLow.reserve(size() + later.size());
    m_open.reserve(std::min(blockSize, m_open.size() + later.size()));
    // Page by page of the later column, its values block by block.
    const size_t pages = later.m_pageStart.size();
    for (size_t page = 0; page < pages; ++page) {
        const size_t end = page + 1 < pages ? size_t(later.m_pageStart[page + 1]) : later.size();
        // The offset need not be a whole number of pages, as push splits the sum anew: offset
        // 70000 with page 1 and low part 5 gives row 135541, page 2, low part 4469.
        const qint32 base = offset + qint32(page << pageBits);
        for (i = std::max(i, size_t(later.m_pageStart[page])); i < end; ++i)
            push(base + later.m_rowLow[i], later.value(i));
    }
}

void HistoryColumn::sealOpenBlock()
{
    ValueBlock block;
    if (distinctCodes(m_open, &block.table, &block.codes)) {
        block.table.shrink_to_fit();
    } else {
        // With more than 256 patterns the table holds every value in order, replacing the partial
        // one, and the codes are dropped with their storage.
        block.table.assign(m_open.begin(), m_open.end());
        block.codes = std::vector<quint8>();
    }
    m_blocks.push_back(std::move(block));
    m_open.clear();
}

void HistoryColumn::shrinkToFit()
{
    if (m_rangeStale) {
        // The stale flag is cleared only afterwards; otherwise finiteRange would hand back the old
        // bounds instead of recounting.
        m_anyFinite = finiteRange(&m_low, &m_high);
        m_rangeStale = false;
    }
    m_rowLow.shrink_to_fit();
    m_pageStart.shrink_to_fit();
    m_blocks.shrink_to_fit();
    m_open.shrink_to_fit();
}
