#include "converter/historysamplefeed.h"

#include <QtTest>

#include <thread>
#include <vector>

// The hand-over of samples from a reading thread to the thread that takes
// them: every sample once, in order, across many batches, and a take that
// refuses stops the feed.
class TestHistorySampleFeed : public QObject
{
    Q_OBJECT
private slots:
    void samplesComeInOrder_data();
    void samplesComeInOrder();
    void aRefusalStopsTheFeed();
};

void TestHistorySampleFeed::samplesComeInOrder_data()
{
    QTest::addColumn<int>("samples");
    QTest::newRow("none") << 0;
    QTest::newRow("fewer than a batch") << 10;
    QTest::newRow("many batches and a part") << 100000;
}

void TestHistorySampleFeed::samplesComeInOrder()
{
    QFETCH(int, samples);
    std::vector<qint64> seen;
    std::thread::id taker;
    bool elsewhere = true;
    {
        HistorySampleFeed feed([&](qint64 time, qint64 id, double value) {
            seen.push_back(time);
            elsewhere = elsewhere && std::this_thread::get_id() != taker;
            return id == -time && value == time / 2.0;
        });
        taker = std::this_thread::get_id();
        for (int k = 0; k < samples; ++k)
            QVERIFY(feed.add(k, -k, k / 2.0));
        QVERIFY(feed.finish());
    }
    QCOMPARE(seen.size(), size_t(samples));
    for (int k = 0; k < samples; ++k)
        QCOMPARE(seen[size_t(k)], qint64(k));
    QVERIFY(elsewhere);
}

// Nothing after the refused sample is taken, and the reader learns of it.
void TestHistorySampleFeed::aRefusalStopsTheFeed()
{
    std::vector<qint64> seen;
    HistorySampleFeed feed([&seen](qint64 time, qint64, double) {
        seen.push_back(time);
        return time != 5000;
    });
    int added = 0;
    while (added < 1000000 && feed.add(added, 0, 0))
        ++added;
    QVERIFY(added < 1000000);
    QVERIFY(!feed.finish());
    QVERIFY(!feed.add(added, 0, 0));
    QCOMPARE(seen.size(), size_t(5001));
    QCOMPARE(seen.back(), qint64(5000));
}

QTEST_GUILESS_MAIN(TestHistorySampleFeed)
#include "tst_historysamplefeed.moc"
