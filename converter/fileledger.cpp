/*
 * Answers from memory how far an archive file has been read, and keeps two database tables in step
 * with that memory. load fills the copies and has to succeed before the first lookup; readBefore
 * then judges a file, and record stores the outcome once it was read. A write goes to the database
 * first and reaches memory only when its statement succeeded. Statements are prepared once and
 * reused until release.
 */
#include "converter/fileledger.h"

#include "converter/historydatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace {

// Two starts of the same content: the shorter is the beginning of the
// longer, and holds at least a whole frame.
bool sameContent(const QByteArray &a, const QByteArray &b)
{
    // Only the common length is compared, so a 40-byte mark taken while the file was short still
    // matches its 1024-byte head later if those 40 bytes agree.
    const int n = std::min(a.size(), b.size());
    return n >= FileLedger::shortestHead &&
           std::memcmp(a.constData(), b.constData(), size_t(n)) == 0;
}

bool run(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}

} // namespace

FileLedger::FileLedger(QSqlDatabase *database) : m_database(database)
{
    m_statements.resize(HistoryDatabase::StatementCount);
}

FileLedger::~FileLedger() = default;

QSqlQuery &FileLedger::statement(HistoryDatabase::Statement which)
{
    // Prepared at first need and kept in its own slot; after release the slot is empty and the
    // next call prepares anew.
    std::unique_ptr<QSqlQuery> &query = m_statements[size_t(which)];
    if (!query) {
        query = std::make_unique<QSqlQuery>(*m_database);
        query->prepare(QString::fromLatin1(HistoryDatabase::statementText(which)));
    }
    return *query;
}

void FileLedger::release()
{
    for (std::unique_ptr<QSqlQuery> &query : m_statements)
        query.reset();
}

bool FileLedger::load()
{
    QSqlQuery query(*m_database);
    if (!HistoryDatabase::createMarksTable(query) || !HistoryDatabase::selectFiles(query))
        return false;
    while (query.next())
        m_files.insert(query.value(0).toString(), query.value(1).toLongLong());
    if (!HistoryDatabase::selectMarks(query))
        return false;
    while (query.next())
        m_marks.push_back(
            {query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toByteArray()});
    return true;
}

bool FileLedger::readBefore(const QString &name, const QByteArray &head, qint64 *known)
{
    *known = m_files.value(name, -1);
    if (head.size() < shortestHead)
        return true;
    // The furthest reading of this content under any name wins: marks of 3000 and 4500 bytes give
    // 4500.
    qint64 content = -1;
    bool named = false;
    for (const Mark &mark : m_marks) {
        named = named || mark.name == name;
        if (sameContent(mark.head, head))
            content = std::max(content, mark.size);
    }
    if (content >= 0 || named || *known < 0) {
        // a content read before, a new recording under an old name, or a
        // file never read
        *known = content;
        return true;
    }
    // Table files knows the name, but no mark has the name or the content, so *known keeps the
    // size from that table.
    return insertMark(name, *known, head);
}

FileLedger::Failure FileLedger::record(const QString &name, qint64 size, const QByteArray &head)
{
    if (!run(statement(HistoryDatabase::DeleteFile), {name}))
        return DeleteFailed;
    if (!run(statement(HistoryDatabase::InsertFile), {name, size}))
        return InsertFailed;
    m_files.insert(name, size);
    if (head.size() < shortestHead)
        return None;
    // The marks of this content under this name make way for the new one;
    // those of other contents stay, for a file moved away from this name.
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        if (it->name != name || !sameContent(it->head, head)) {
            ++it;
            continue;
        }
        // The stored head is bound, not the new one: the two may differ in length though they
        // count as the same content.
        if (!run(statement(HistoryDatabase::DeleteMark), {name, it->head}))
            return DeleteFailed;
        it = m_marks.erase(it);
    }
    return insertMark(name, size, head) ? None : InsertFailed;
}

bool FileLedger::holds(const QString &name, qint64 size, const QByteArray &head) const
{
    if (m_files.value(name, -1) != size)
        return false;
    // Too short to have a mark, so the equal size in table files decides alone.
    if (head.size() < shortestHead)
        return true;
    for (const Mark &mark : m_marks)
        if (mark.name == name && sameContent(mark.head, head))
            return true;
    return false;
}

bool FileLedger::insertMark(const QString &name, qint64 size, const QByteArray &head)
{
    if (!run(statement(HistoryDatabase::InsertMark), {name, size, head}))
        return false;
    m_marks.push_back({name, size, head});
    return true;
}
