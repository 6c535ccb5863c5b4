#include "converter/historycolumn.h"
#include "converter/historypivot.h"
#include "converter/historytimes.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>

// The history table's storage: rows kept in 16-bit parts across pages of
// 65536 rows, values kept once per block where they repeat, times kept in
// 32-bit offsets until one does not fit, and the sorting of rows that came
// out of order, each against a plain reference.
class TestHistoryPivot : public QObject
{
    Q_OBJECT
private slots:
    void columnAcrossPages_data();
    void columnAcrossPages();
    void valuesAcrossBlocks_data();
    void valuesAcrossBlocks();
    void times_data();
    void times();
    void unorderedRowsBeyondAPage();
    void laterPartJoinsAsOneList_data();
    void laterPartJoinsAsOneList();
};

void TestHistoryPivot::columnAcrossPages_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("largestGap");
    QTest::addColumn<int>("samples");
    QTest::newRow("dense") << 1 << 3 << 100000;
    QTest::newRow("gaps around a page") << 2 << 70000 << 20000;
    QTest::newRow("gaps of many pages") << 3 << 1000000 << 2000;
}

void TestHistoryPivot::columnAcrossPages()
{
    QFETCH(int, seed);
    QFETCH(int, largestGap);
    QFETCH(int, samples);
    QRandomGenerator random{quint32(seed)};
    HistoryColumn column;
    std::vector<qint32> rows;
    std::vector<double> values;
    qint32 row = qint32(random.bounded(3));
    for (int i = 0; i < samples; ++i) {
        const double value = i;
        column.put(row, value);
        if (!rows.empty() && rows.back() == row) {
            values.back() = value; // a second sample at one row replaces the first
        } else {
            rows.push_back(row);
            values.push_back(value);
        }
        if (random.bounded(4) != 0)
            row += 1 + qint32(random.bounded(largestGap));
    }
    QCOMPARE(column.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(column.row(i), rows[i]);
        QCOMPARE(column.value(i), values[i]);
    }
    auto expected = [&rows](qint32 r) {
        return std::ptrdiff_t(std::upper_bound(rows.begin(), rows.end(), r) - rows.begin()) - 1;
    };
    QVector<qint32> probes = {-1, 0, 65535, 65536, 65537, rows.back(), rows.back() + 1,
                              std::numeric_limits<qint32>::max()};
    for (qint32 r : rows)
        probes << r - 1 << r << r + 1;
    for (int i = 0; i < 2000; ++i)
        probes << qint32(random.bounded(rows.back() + 2));
    for (qint32 probe : probes)
        QCOMPARE(column.sampleAtOrBefore(probe), expected(probe));
}

void TestHistoryPivot::valuesAcrossBlocks_data()
{
    QTest::addColumn<QVector<double>>("cycle");
    QTest::addColumn<int>("repeat");
    const double inf = std::numeric_limits<double>::infinity();
    double payloadNan;
    const quint64 payload = 0x7ff8000000012345ULL;
    std::memcpy(&payloadNan, &payload, sizeof payloadNan);
    QVector<double> steps;
    for (int i = 0; i < 256; ++i)
        steps << i * 0.1;
    QTest::newRow("few values, changing each sample") << QVector<double>{1.5, 2.5, 3.5} << 1;
    QTest::newRow("few values in long runs") << QVector<double>{0.1, 0.2} << 1000;
    QTest::newRow("256 values, the most a byte tells apart") << steps << 1;
    QTest::newRow("257 values") << (steps << 25.6) << 1;
    QTest::newRow("every value its own") << QVector<double>{} << 1;
    QTest::newRow("signed zeros, infinities and NaNs by their bits")
        << QVector<double>{0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                           payloadNan, std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), -1.5}
        << 1;
    QTest::newRow("nothing finite") << QVector<double>{inf, -inf, payloadNan} << 1;
}

namespace {

quint64 bits(double value)
{
    quint64 word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

} // namespace

// Three blocks and a part, the last sample of a block and the first of the
// next replaced once: every value comes back bit for bit, by index and in
// order, and the range of the finite ones leaves the replaced values out.
void TestHistoryPivot::valuesAcrossBlocks()
{
    QFETCH(QVector<double>, cycle);
    QFETCH(int, repeat);
    const int blockSize = 4096;
    HistoryColumn column;
    std::vector<double> values;
    for (int i = 0; i < 3 * blockSize + 100; ++i) {
        const double value = cycle.isEmpty() ? 1e6 + i * 0.001 : cycle[(i / repeat) % cycle.size()];
        column.put(i, value);
        values.push_back(value);
        if (i % blockSize == blockSize - 1 || (i > 0 && i % blockSize == 0)) {
            column.put(i, -value);
            values.back() = -value;
        }
    }
    // An extreme replaced at once is no longer in the range.
    column.put(int(values.size()), -1e300);
    column.put(int(values.size()), values.front());
    values.push_back(values.front());
    std::vector<double> finite;
    for (double value : values)
        if (std::isfinite(value))
            finite.push_back(value);
    auto rangeKept = [&column, &finite] {
        double low = 0;
        double high = 0;
        if (!column.finiteRange(&low, &high))
            return finite.empty();
        return !finite.empty() && low == *std::min_element(finite.begin(), finite.end()) &&
               high == *std::max_element(finite.begin(), finite.end());
    };
    QVERIFY(rangeKept());
    column.shrinkToFit();
    QVERIFY(rangeKept());
    QCOMPARE(column.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        QVERIFY2(bits(column.value(i)) == bits(values[i]), qPrintable(QString::number(i)));
    size_t visited = 0;
    column.forEach([&](qint32 row, double value) {
        QCOMPARE(row, qint32(visited));
        QCOMPARE(bits(value), bits(values[visited]));
        ++visited;
    });
    QCOMPARE(visited, values.size());
    // Each value at least once where only distinct ones are asked for.
    std::set<quint64> distinct;
    for (double value : values)
        distinct.insert(bits(value));
    std::set<quint64> seen;
    column.forEachDistinctValue([&seen](double value) { seen.insert(bits(value)); });
    QVERIFY(seen == distinct);
}

void TestHistoryPivot::times_data()
{
    QTest::addColumn<QVector<qint64>>("values");
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    QTest::newRow("within 2^31") << QVector<qint64>{1767214800, 1767214805, 1767214800 - 2147483648LL,
                                                    1767214800 + 2147483647LL};
    QTest::newRow("one beyond widens") << QVector<qint64>{0, 5, 2147483648LL, -7};
    QTest::newRow("negative base") << QVector<qint64>{-100, -2147483748LL, -2147483749LL, 3};
    QTest::newRow("the extremes") << QVector<qint64>{max, min, 0, max - 1};
    QTest::newRow("from the lowest") << QVector<qint64>{min, min + 2147483647LL, max};
}

void TestHistoryPivot::times()
{
    QFETCH(QVector<qint64>, values);
    HistoryTimes times;
    for (qint64 value : values)
        times.append(value);
    times.shrinkToFit();
    QCOMPARE(times.size(), size_t(values.size()));
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(times.at(size_t(i)), values[i]);
    QCOMPARE(times.last(), values.last());
}

// 200000 time stamps added backwards, a tenth of them twice: the rows come
// out ascending and the later sample of a repeated time wins.
void TestHistoryPivot::unorderedRowsBeyondAPage()
{
    HistoryPivot pivot;
    pivot.addColumn();
    pivot.addColumn();
    std::map<qint64, double> reference;
    for (int k = 199999; k >= 0; --k) {
        const qint64 time = 3000000000LL + 5LL * k;
        QVERIFY(pivot.add(time, k % 2, k));
        reference[time] = k;
        if (k % 10 == 0) {
            QVERIFY(pivot.add(time, k % 2, -k));
            reference[time] = -k;
        }
    }
    pivot.finish();
    QCOMPARE(pivot.times().size(), reference.size());
    size_t row = 0;
    for (const auto &entry : reference) {
        QCOMPARE(pivot.times().at(row), entry.first);
        const HistoryColumn &column = pivot.columns()[row % 2];
        const std::ptrdiff_t i = column.sampleAtOrBefore(qint32(row));
        QVERIFY(i >= 0);
        QCOMPARE(column.row(size_t(i)), qint32(row));
        QCOMPARE(column.value(size_t(i)), entry.second);
        ++row;
    }
}

void TestHistoryPivot::laterPartJoinsAsOneList_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<int>("sameTimeEvery"); // samples sharing a time stamp
    QTest::addColumn<bool>("backwards");    // a few times go back
    QTest::newRow("in order, the split between two rows") << 1 << 90000 << 1 << false;
    QTest::newRow("in order, the split within a row") << 2 << 90001 << 3 << false;
    QTest::newRow("times going back, across pages") << 3 << 70000 << 2 << true;
    QTest::newRow("nothing before") << 4 << 0 << 2 << false;
    QTest::newRow("nothing after") << 5 << 150000 << 2 << false;
}

// Samples added in two parts, the later part in a table of its own whose
// columns come in another order, and then appended: the same table as the
// samples added in one.
void TestHistoryPivot::laterPartJoinsAsOneList()
{
    QFETCH(int, seed);
    QFETCH(int, splitAt);
    QFETCH(int, sameTimeEvery);
    QFETCH(bool, backwards);
    struct Sample
    {
        qint64 time;
        int slot;
        double value;
    };
    QRandomGenerator random{quint32(seed)};
    std::vector<Sample> samples;
    for (int k = 0; k < 150000; ++k) {
        qint64 time = 1767214800LL + 5LL * (k / sameTimeEvery);
        if (backwards && random.bounded(1000) == 0)
            time -= 5LL * random.bounded(100000);
        // Slot 3 only appears late; a sample may repeat its slot in a row.
        const int slot = k > 120000 && k % 7 == 0 ? 3 : int(random.bounded(3));
        samples.push_back({time, slot, double(random.bounded(300)) / 4});
    }
    // Within a row, the last sample before the split is an extreme that the
    // first after it replaces, in a column of their own.
    const size_t split = size_t(splitAt);
    if (split > 0 && split < samples.size() && samples[split - 1].time == samples[split].time) {
        samples[split - 1] = {samples[split].time, 4, 1e9};
        samples[split].slot = 4;
    }
    HistoryPivot whole;
    HistoryPivot first;
    HistoryPivot later;
    for (int slot = 0; slot < 5; ++slot) {
        whole.addColumn();
        first.addColumn();
        later.addColumn();
    }
    // The later part's column j is the whole's slot slotOf[j].
    const std::vector<int> slotOf{2, 0, 4, 3, 1};
    for (size_t k = 0; k < samples.size(); ++k) {
        const Sample &sample = samples[k];
        QVERIFY(whole.add(sample.time, sample.slot, sample.value));
        if (int(k) < splitAt) {
            QVERIFY(first.add(sample.time, sample.slot, sample.value));
        } else {
            const int column =
                int(std::find(slotOf.begin(), slotOf.end(), sample.slot) - slotOf.begin());
            QVERIFY(later.add(sample.time, column, sample.value));
        }
    }
    QVERIFY(first.append(std::move(later), slotOf));
    QVERIFY(later.times().isEmpty());
    whole.finish();
    first.finish();
    QCOMPARE(first.times().size(), whole.times().size());
    for (size_t row = 0; row < whole.times().size(); ++row)
        QCOMPARE(first.times().at(row), whole.times().at(row));
    for (size_t slot = 0; slot < 5; ++slot) {
        const HistoryColumn &expected = whole.columns()[slot];
        const HistoryColumn &joined = first.columns()[slot];
        QCOMPARE(joined.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(joined.row(i), expected.row(i));
            QCOMPARE(bits(joined.value(i)), bits(expected.value(i)));
        }
        double lowExpected = 0;
        double highExpected = 0;
        double low = 0;
        double high = 0;
        QCOMPARE(joined.finiteRange(&low, &high),
                 expected.finiteRange(&lowExpected, &highExpected));
        QCOMPARE(low, lowExpected);
        QCOMPARE(high, highExpected);
    }
}

QTEST_GUILESS_MAIN(TestHistoryPivot)
#include "tst_historypivot.moc"
