#include "converter/folderreader.h"

#include "converter/fileledger.h"
#include "platform/rawfilenames.h"

#include <QDir>

namespace {

const uchar marker[3] = {0xEA, 0xEA, 0x08};

quint32 littleEndian32(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 |
           quint32(uchar(p[3])) << 24;
}

bool hasMarker(const char *frame)
{
    return uchar(frame[0]) == marker[0] && uchar(frame[1]) == marker[1] &&
           uchar(frame[2]) == marker[2];
}

// Where the first marker, or the start of one cut off by the end, begins in
// p[0..n); n when there is none.
int markerStart(const char *p, int n)
{
    for (int i = 0; i < n; ++i) {
        int k = 0;
        while (k < 3 && i + k < n && uchar(p[i + k]) == marker[k])
            ++k;
        if (k == 3 || i + k == n)
            return i;
    }
    return n;
}

} // namespace

FolderReader::FolderReader(const QString &folder, QSqlDatabase *database, QObject *parent)
    : ConversionWorker(parent), m_folder(QDir::cleanPath(folder) + QLatin1Char('/')),
      m_database(database), m_files(archiveFiles(m_folder)),
      m_undecodable(undecodableArchiveNames(m_folder))
{
}

namespace {

const char hexDigit[] = "[1234567890abcdefABCDEF]";

QStringList archiveNameFilter()
{
    const QString hex = QLatin1String(hexDigit);
    return {hex + hex + hex + hex + QLatin1Char('*')};
}

} // namespace

QFileInfoList FolderReader::archiveFiles(const QString &folder)
{
    QDir dir(QDir::cleanPath(folder) + QLatin1Char('/'));
    dir.setNameFilters(archiveNameFilter());
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    return dir.entryInfoList();
}

QList<QByteArray> FolderReader::undecodableArchiveNames(const QString &folder)
{
    QList<QByteArray> names;
    for (const QByteArray &name : undecodableFileNames(folder)) {
        if (QDir::match(archiveNameFilter(), QString::fromLatin1(name.left(4))))
            names.append(name);
    }
    return names;
}

bool FolderReader::holdsArchiveFiles(const QString &folder)
{
    return !archiveFiles(folder).isEmpty() || !undecodableArchiveNames(folder).isEmpty();
}

FolderReader::~FolderReader() = default;

bool FolderReader::openNextFile()
{
    if (m_file.isOpen()) {
        if (!m_file.atEnd())
            return true;
        finishFile();
    }
    if (m_bookkeepingFailed)
        return false;
    if (m_next == 0) {
        reportUndecodableNames();
        if (m_database && !loadLedger())
            return false;
    }
    while (m_next < m_files.size()) {
        const QFileInfo entry = m_files.at(m_next++);
        m_fileName = entry.fileName();
        m_file.setFileName(m_folder + m_fileName);
        qint64 known = -1;
        if (m_ledger && m_file.open(QIODevice::ReadOnly)) {
            m_head = m_file.peek(FileLedger::headSize);
            if (!m_ledger->readBefore(m_fileName, m_head, &known)) {
                reportRefusedRecord();
                return failBookkeeping();
            }
            if (known >= entry.size()) {
                // Nothing new; a copy of known content still gets its row.
                m_consumed = known;
                if (m_ledger->holds(m_fileName, known, m_head))
                    m_file.close();
                else
                    finishFile();
                if (m_bookkeepingFailed)
                    return false;
                continue;
            }
        }
        emit log(tr("Обработка файла: ") + m_fileName);
        const qint64 resumeAt = qMax(known, qint64(0));
        // A file that does not open is left out of table files, so that a
        // later run tries it again; the files after it are still read.
        if ((!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly)) ||
            (resumeAt > 0 && !m_file.seek(resumeAt))) {
            reportUnopened();
            m_file.close();
            m_unreadFiles << m_fileName;
            continue;
        }
        m_consumed = resumeAt;
        emit percent(int(float(m_next) / float(m_files.size()) * 100.0f));
        if (!m_file.atEnd())
            return true;
        finishFile();
        if (m_bookkeepingFailed)
            return false;
    }
    emit percent(100);
    m_ledger.reset();
    return false;
}

bool FolderReader::loadLedger()
{
    m_ledger = std::make_unique<FileLedger>(m_database);
    if (m_ledger->load())
        return true;
    writeConsole(QStringLiteral("Can not read table files in database\n"));
    emit log(tr("[!!]Не удаётся прочитать таблицу файлов базы данных"));
    return failBookkeeping();
}

bool FolderReader::failBookkeeping()
{
    m_bookkeepingFailed = true;
    m_ledger.reset();
    m_file.close();
    return false;
}

// Said once, when the reading begins: such a file cannot be opened by its
// name, and is no more read than one without permission.
void FolderReader::reportUndecodableNames()
{
    for (const QByteArray &name : m_undecodable) {
        const QString shown = escapedFileName(name);
        writeConsole(QStringLiteral("Can not decode file name ") + m_folder + shown +
                     QStringLiteral("\r\n"));
        emit log(tr("[!!]Имя файла не читается в кодировке системы, файл не прочитан:\r\n %1")
                     .arg(m_folder + shown));
        m_unreadFiles << shown;
    }
    m_undecodable.clear();
}

void FolderReader::reportUnopened()
{
    writeConsole(QStringLiteral("Can not open file ") + m_file.fileName() + QStringLiteral(": ") +
                 m_file.errorString() + QStringLiteral("\r\n"));
    emit log(tr("[!!]Не удаётся открыть файл\r\n %1").arg(m_file.fileName()));
}

void FolderReader::reportRefusedRecord()
{
    writeConsole(QStringLiteral("Can not write to table in database\n"));
    emit log(tr("[!!]Не удаётся выполнить запись в таблицу базы данных"));
}

// The file has been read to its end: only now does table files count it as
// read, up to the first byte that may still begin a frame.
void FolderReader::finishFile()
{
    m_file.close();
    if (!m_ledger)
        return;
    switch (m_ledger->record(m_fileName, m_consumed, m_head)) {
    case FileLedger::None:
        return;
    case FileLedger::DeleteFailed:
        writeConsole(QStringLiteral("Can not delete old records from database\n"));
        emit log(tr("[!!]Не удаётся выполнить удаление старых записей из таблицы базы данных"));
        break;
    case FileLedger::InsertFailed:
        reportRefusedRecord();
        break;
    }
    failBookkeeping();
}

bool FolderReader::readFrameBytes(char *frame)
{
    while (openNextFile()) {
        const qint64 got = m_file.read(frame, frameSize);
        if (got == frameSize)
            return true;
        // Fewer bytes than a frame: the device may still be writing it. It
        // stays unread, so the frame is taken once the file has grown.
        const int n = got > 0 ? int(got) : 0;
        const int start = markerStart(frame, n);
        m_consumed = m_file.pos() - (n - start);
        // Nothing is lost, so this is a note, not a failure of the run.
        if (start < n) {
            writeConsole(QStringLiteral("Incomplete cadre at the end of file ") + m_fileName +
                         QStringLiteral(", read once the file grows\r\n"));
            emit log(tr("Файл %1 кончается неполным кадром: он будет прочитан, когда файл "
                        "дополнится")
                         .arg(m_fileName));
        }
        finishFile();
    }
    return false;
}

// Leaves the current file at the next marker, or at its end.
void FolderReader::findMarker()
{
    int matched = 0;
    char c;
    while (m_file.getChar(&c)) {
        const uchar b = uchar(c);
        if (b == marker[0]) {
            if (matched < 2)
                ++matched;
        } else if (b == marker[2] && matched == 2) {
            for (int i = 2; i >= 0; --i)
                m_file.ungetChar(char(marker[i]));
            m_consumed = m_file.pos();
            return;
        } else {
            matched = 0;
        }
        m_consumed = m_file.pos() - matched;
    }
}

bool FolderReader::resync(char *frame)
{
    do {
        // Slide by one byte: a frame may begin anywhere inside the bytes just
        // read, right behind a stray byte.
        for (int i = frameSize - 1; i >= 1; --i)
            m_file.ungetChar(frame[i]);
        m_consumed = m_file.pos();
        findMarker();
        if (!readFrameBytes(frame))
            return false;
    } while (!hasMarker(frame));
    return true;
}

int FolderReader::readFrame(ParameterSample &sample)
{
    char frame[frameSize];
    for (;;) {
        if (!readFrameBytes(frame))
            return -1;
        if (!hasMarker(frame) && !resync(frame))
            return -1;
        m_consumed = m_file.pos();
        const quint32 word = littleEndian32(frame + 7);
        qint64 seconds;
        int offset;
        if (!m_clock.toSeconds(word, &seconds, &offset))
            continue;
        sample.index = qint32(littleEndian32(frame + 3));
        sample.raw = qint32(littleEndian32(frame + 11));
        sample.seconds = seconds;
        sample.time = m_dateTimes
                          ? QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset)
                          : QDateTime();
        sample.timeWord = word;
        return 1;
    }
}
