#include "converter/historysampleread.h"

#include "converter/historydatabase.h"
#include "converter/historysamplefeed.h"
#include "converter/historysamplescan.h"
#include "converter/historytime.h"

#include <QAtomicInt>
#include <QDebug>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>

namespace {

// Ids below this are found through a table while reading.
const int smallIds = 65536;

// How often a long read looks whether it was asked to stop.
const int interruptionCheckRows = 65536;

// A table is read in parts that each hold at least about this many rows;
// below, another connection costs about what it saves.
const qint64 leastPartRows = 32768;

// Each part takes two threads, its reading and its taking into the table.
int mostParts()
{
    return std::max(1, std::min(3, QThread::idealThreadCount() / 2));
}

QString connectionName()
{
    static QAtomicInt serial;
    return QStringLiteral("HistorySampleRead-%1").arg(serial.fetchAndAddRelaxed(1));
}

QString statementText(int statement)
{
    return QString::fromLatin1(
        HistoryDatabase::statementText(HistoryDatabase::Statement(statement)));
}

// The one value a statement gives; false when it gives none.
bool selectValue(const QSqlDatabase &database, HistoryDatabase::Statement statement,
                 QVariant *value)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(statementText(statement)) || !query.next())
        return false;
    *value = query.value(0);
    return true;
}

} // namespace

// One part of the table as it is read, into a table of its own. Its first
// columns are the listed ids' when listed is set; other ids get columns in
// the order they come.
struct HistorySampleRead::Part
{
    explicit Part(bool listed) : listed(listed) {}

    const bool listed;
    HistoryPivot pivot;
    std::vector<int> smallExtra;
    std::map<qint64, int> largeExtra;
    QVector<qint64> extraIds;
    qint64 farTimes = 0;
    QString error;
    bool stopped = false;
    bool full = false;
};

// A later part, read by a thread of its own.
struct HistorySampleRead::Later
{
    Part part{false};
    Range range;
    std::thread thread;
    bool read = false; // its connection opened and its statement ran
};

HistorySampleRead::HistorySampleRead() = default;

HistorySampleRead::~HistorySampleRead()
{
    m_cancel = true;
    endLaterParts();
    if (m_inTransaction)
        m_database.commit();
}

void HistorySampleRead::begin(const QSqlDatabase &database, const QString &fileName)
{
    m_database = database;
    m_fileName = fileName;
    m_asker = QThread::currentThread();
    // Whatever the caller reads through the connection from now on (the
    // parameters) comes from the moment of the samples.
    m_inTransaction = m_database.transaction();
    splitTable();
    for (const std::unique_ptr<Later> &later : m_later) {
        Later *part = later.get();
        try {
            part->thread = std::thread([this, part] { readLaterPart(*part); });
        } catch (const std::system_error &) {
            // No thread to be had: read() reads the part itself.
        }
    }
}

// The first part's range and the later ones; none later when the table is
// read in one part.
void HistorySampleRead::splitTable()
{
    // Only the converter's own table: its rows come in the order of their
    // rowid, which no column can stand for. (The file keeps the statement's
    // first words in capitals.) The later parts' connections see the file
    // as the first's only while its transaction keeps writers out, which a
    // file in WAL mode does not.
    QVariant schema;
    QVariant journal;
    if (!m_inTransaction || mostParts() < 2 ||
        !selectValue(m_database, HistoryDatabase::SelectSampleTable, &schema) ||
        schema.toString().compare(HistoryDatabase::sampleTableStatement(), Qt::CaseInsensitive) ||
        !selectValue(m_database, HistoryDatabase::SelectJournalMode, &journal) ||
        journal.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return;
    QVariant first;
    QVariant last;
    if (!selectValue(m_database, HistoryDatabase::SelectFirstSampleRow, &first) ||
        !selectValue(m_database, HistoryDatabase::SelectLastSampleRow, &last) || first.isNull() ||
        last.isNull())
        return;
    // Reckoned in doubles, so that no extreme rowids overflow: a bound
    // only needs to lie between them.
    const qint64 low = first.toLongLong();
    const qint64 high = last.toLongLong();
    const double span = double(high) - double(low);
    const int parts = int(std::min<double>(mostParts(), std::floor(span / leastPartRows)));
    if (parts < 2)
        return;
    std::vector<qint64> upTo;
    for (int i = 1; i < parts; ++i)
        upTo.push_back(std::clamp(low + qint64(span * i / parts), low, high));
    m_firstRange.toLast = false;
    m_firstRange.upTo = upTo.front();
    for (int i = 1; i < parts; ++i) {
        auto later = std::make_unique<Later>();
        later->range.fromFirst = false;
        later->range.after = upTo[size_t(i - 1)];
        later->range.toLast = i == parts - 1;
        later->range.upTo = later->range.toLast ? 0 : upTo[size_t(i)];
        m_later.push_back(std::move(later));
    }
}

// In a thread of the later part's own.
void HistorySampleRead::readLaterPart(Later &later)
{
    const QString name = connectionName();
    {
        QSqlDatabase database = HistoryDatabase::openReadOnly(m_fileName, name);
        later.read = database.isOpen() && readPart(later.part, database, later.range, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool HistorySampleRead::read(const QVector<qint64> &listedIds)
{
    m_listed = listedIds;
    for (int slot = 0; slot < listedIds.size(); ++slot) {
        const qint64 id = listedIds[slot];
        if (id >= 0 && id < smallIds) {
            if (m_listedSmall.size() <= size_t(id))
                m_listedSmall.resize(size_t(id) + 1, -1);
            m_listedSmall[size_t(id)] = slot;
        } else {
            m_listedLarge.emplace(id, slot);
        }
    }
    Part first(true);
    for (int slot = 0; slot < listedIds.size(); ++slot)
        first.pivot.addColumn();
    const bool scanned = readPart(first, m_database, m_firstRange, true);
    for (const std::unique_ptr<Later> &later : m_later) {
        // The rest after a stop is not wanted.
        m_cancel = m_cancel || first.stopped || first.full;
        if (later->thread.joinable())
            later->thread.join();
        if (later->read)
            join(first, later->part);
        else if (!m_cancel && first.error.isEmpty())
            // Its connection did not open: this one reads the part.
            readPart(first, m_database, later->range, false);
    }
    endLaterParts();
    finish(first);
    return scanned;
}

// False when the statement did not run.
bool HistorySampleRead::readPart(Part &part, const QSqlDatabase &database, const Range &range,
                                 bool talk)
{
    using Statement = HistoryDatabase::Statement;
    const Statement statement =
        range.fromFirst
            ? (range.toLast ? HistoryDatabase::SelectSamples : HistoryDatabase::SelectSamplesUpTo)
            : (range.toLast ? HistoryDatabase::SelectSamplesAfter
                            : HistoryDatabase::SelectSamplesBetween);
    QVector<qint64> bound;
    if (!range.fromFirst)
        bound << range.after;
    if (!range.toLast)
        bound << range.upTo;
    HistorySampleScan data;
    if (!data.exec(database, statementText(statement), bound)) {
        part.error = data.errorString();
        return false;
    }
    // False when the table is full.
    HistorySampleFeed feed([this, &part](qint64 time, qint64 id, double value) {
        if (!historyTimeInRange(time)) {
            ++part.farTimes;
            return true;
        }
        return part.pivot.add(time, slotFor(part, id), value);
    });
    auto take = [&data, &feed] { return feed.add(data.time(), data.parameterId(), data.value()); };
    // SQLite cannot tell the number of rows ahead.
    if (data.next()) {
        if (talk)
            qDebug() << "Cant define query size";
        take();
    }
    if (talk)
        qDebug() << "afternext";
    for (int counter = 0; data.next(); ++counter) {
        if (talk && counter % 1000000 == 0)
            qDebug() << "from db " << counter;
        if (counter % interruptionCheckRows == 0 && stopAsked()) {
            part.stopped = true;
            break;
        }
        if (!take())
            break;
    }
    if (!feed.finish())
        part.full = true;
    else if (!part.stopped && !data.errorString().isEmpty())
        part.error = data.errorString();
    return true;
}

bool HistorySampleRead::stopAsked() const
{
    return m_cancel || m_asker->isInterruptionRequested();
}

int HistorySampleRead::slotFor(Part &part, qint64 id) const
{
    if (part.listed) {
        const int slot = listedSlot(id);
        if (slot >= 0)
            return slot;
    }
    int slot = extraSlot(part, id);
    if (slot < 0) {
        slot = part.pivot.addColumn();
        addExtraSlot(part, id, slot);
    }
    return slot;
}

// The column of a listed id; -1 for an id that is not listed. Ids are
// small numbers in practice: a table spares the search for most.
int HistorySampleRead::listedSlot(qint64 id) const
{
    if (id >= 0 && id < smallIds)
        return size_t(id) < m_listedSmall.size() ? m_listedSmall[size_t(id)] : -1;
    const auto found = m_listedLarge.find(id);
    return found != m_listedLarge.end() ? found->second : -1;
}

// The part's column of an id that it does not list; -1 when it has none
// yet.
int HistorySampleRead::extraSlot(const Part &part, qint64 id)
{
    if (id >= 0 && id < smallIds)
        return size_t(id) < part.smallExtra.size() ? part.smallExtra[size_t(id)] : -1;
    const auto found = part.largeExtra.find(id);
    return found != part.largeExtra.end() ? found->second : -1;
}

void HistorySampleRead::addExtraSlot(Part &part, qint64 id, int slot)
{
    part.extraIds.append(id);
    if (id >= 0 && id < smallIds) {
        if (part.smallExtra.size() <= size_t(id))
            part.smallExtra.resize(size_t(id) + 1, -1);
        part.smallExtra[size_t(id)] = slot;
    } else {
        part.largeExtra.emplace(id, slot);
    }
}

// A later part's rows after the first's, each of its columns in the
// first's column of the same id.
void HistorySampleRead::join(Part &first, Part &later) const
{
    std::vector<int> slotOf;
    for (qint64 id : later.extraIds) {
        int slot = listedSlot(id);
        if (slot < 0)
            slot = extraSlot(first, id);
        if (slot < 0) {
            slot = first.pivot.addColumn();
            addExtraSlot(first, id, slot);
        }
        slotOf.push_back(slot);
    }
    first.full = first.full || later.full || !first.pivot.append(std::move(later.pivot), slotOf);
    first.stopped = first.stopped || later.stopped;
    first.farTimes += later.farTimes;
    if (first.error.isEmpty())
        first.error = later.error;
}

void HistorySampleRead::endLaterParts()
{
    if (m_later.empty())
        return;
    for (const std::unique_ptr<Later> &later : m_later)
        if (later->thread.joinable())
            later->thread.join();
    m_later.clear();
}

// Columns of unlisted ids follow the listed ones in ascending id order,
// whatever order their samples came in.
void HistorySampleRead::finish(Part &part)
{
    const int listed = m_listed.size();
    std::vector<int> order(size_t(listed + part.extraIds.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin() + listed, order.end(), [&part, listed](int a, int b) {
        return part.extraIds[a - listed] < part.extraIds[b - listed];
    });
    if (!part.extraIds.isEmpty())
        part.pivot.reorderColumns(order);
    m_ids = m_listed;
    for (size_t slot = size_t(listed); slot < order.size(); ++slot)
        m_ids.append(part.extraIds[order[slot] - listed]);
    m_result = std::move(part.pivot);
    m_farTimes = part.farTimes;
    // A full table stops the later parts too: it is the reason, not their
    // stop.
    if (part.full)
        m_error = tr("more time stamps than the table can hold");
    else if (part.stopped)
        m_error = tr("reading was stopped");
    else
        m_error = part.error;
}
