#include "converter/manager_sorvat.h"

#include "converter/parameterreader.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

const char templateName[] = "header.dat";

// The device clock's reading of a sample's time as one number: equal for
// equal readings, whatever instant the zone makes of them.
qint64 reading(const QDateTime &time)
{
    return time.toMSecsSinceEpoch() + qint64(time.offsetFromUtc()) * 1000;
}

// The next sample that names a parameter; false at the end of the folder,
// when the frame table did not load (no frame can be decoded then), or when
// the thread is asked to stop.
bool nextParameter(ParameterReader &reader, ParameterSample &sample, const QThread *thread)
{
    for (;;) {
        if (thread->isInterruptionRequested())
            return false;
        const int result = reader.nextSample(sample);
        if (result != 0)
            return result > 0;
        if (reader.descriptionFailed())
            return false;
    }
}

} // namespace

manager_sorvat::manager_sorvat(QObject *parent) : QObject(parent) {}

void manager_sorvat::ilog(QString text)
{
    emit log(text);
}

void manager_sorvat::ppercent(int value)
{
    emit percent(value);
}

bool manager_sorvat::process(const QString &folder)
{
    m_folder = folder;
    m_days.clear();
    const bool converted = convert();
    const bool closed = closeTarget();
    return converted && closed;
}

bool manager_sorvat::convert()
{
    ParameterReader reader(m_folder);
    connect(&reader, &FolderReader::log, this, &manager_sorvat::ilog);
    connect(&reader, &FolderReader::percent, this, &manager_sorvat::ppercent);
    const QThread *thread = QThread::currentThread();
    SorvatRecord record;
    ParameterSample sample;
    if (!nextParameter(reader, sample, thread))
        return reader.complete() && !thread->isInterruptionRequested();
    if (!openDay(sample.time.date()))
        return false;
    qint64 previous = reading(sample.time);
    bool pending = false;
    do {
        const QDate day = sample.time.date();
        const qint64 moment = reading(sample.time);
        if (moment != previous && pending) {
            if (!writeRecord(record))
                return false;
            pending = false;
            if (day == m_day && m_target.pos() > fileLimit && !openContinuation())
                return false;
        }
        if (day != m_day && !openDay(day))
            return false;
        splitDateTime(record, sample.time);
        const int word = SorvatRecord::channelWord(sample.index);
        if (word >= 0) {
            record.setWord(word, quint16(sample.raw));
            pending = true;
        }
        previous = moment;
    } while (nextParameter(reader, sample, thread));
    // A stop leaves the moment in hand unwritten: its samples may be
    // incomplete.
    if (thread->isInterruptionRequested())
        return false;
    if (pending && !writeRecord(record))
        return false;
    return reader.complete();
}

void manager_sorvat::splitDateTime(SorvatRecord &record, const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    const int fields[6] = {date.day(),   date.month(),    date.year() % 100,
                           clock.hour(), clock.minute(), clock.second()};
    for (int i = 0; i < 6; ++i)
        record.bytes[size_t(i)] = quint8(fields[i]);
}

bool manager_sorvat::writeRecord(const SorvatRecord &record)
{
    if (m_target.write(record.data(), SorvatRecord::size) == SorvatRecord::size)
        return true;
    return reportWriteFailure();
}

bool manager_sorvat::closeTarget()
{
    if (!m_target.isOpen())
        return true;
    m_days.insert(m_day, {m_continuation, m_target.pos()});
    // Records still in the buffer are written here: a full disk shows now.
    const bool flushed = m_target.flush();
    m_target.close();
    if (m_writeFailed)
        return false;
    if (!flushed || m_target.error() != QFileDevice::NoError)
        return reportWriteFailure();
    return true;
}

bool manager_sorvat::reportWriteFailure()
{
    if (!m_writeFailed) {
        m_writeFailed = true;
        std::fputs("unable to write target file", stdout);
        emit log(tr("[!!]Не удаётся записать файл %1: %2")
                     .arg(QDir::toNativeSeparators(m_target.fileName()), m_target.errorString()));
    }
    return false;
}

QString manager_sorvat::fileName(const QDate &day, int continuation)
{
    QString name = day.toString(QStringLiteral("dd.MM.yy"));
    if (continuation > 0)
        name += QStringLiteral("_%1").arg(continuation);
    return name + QStringLiteral(".sva");
}

// A day met again in this run (the device clock was set back) goes on where
// it stopped: replacing its file would throw away what this run wrote.
bool manager_sorvat::openDay(const QDate &day)
{
    if (!closeTarget())
        return false;
    m_day = day;
    const auto written = m_days.constFind(day);
    if (written != m_days.constEnd()) {
        m_continuation = written->continuation;
        // A full file is not filled further: the day goes on in the next.
        if (written->position > fileLimit)
            return openTarget(fileName(day, ++m_continuation));
        const QString name = fileName(day, m_continuation);
        emit log(tr("Генерация файла: ") + name);
        return reopenTarget(name, written->position);
    }
    m_continuation = 0;
    return openTarget(fileName(day, 0)) && removeContinuations(day);
}

bool manager_sorvat::openContinuation()
{
    if (!closeTarget())
        return false;
    ++m_continuation;
    return openTarget(fileName(m_day, m_continuation));
}

bool manager_sorvat::openTarget(const QString &name)
{
    emit log(tr("Генерация файла: ") + name);
    // A template shorter than the header would put the records behind a gap
    // of zeros, where the station's program does not look for them.
    const QFileInfo templateFile{QLatin1String(templateName)};
    if (!templateFile.isFile() || templateFile.size() < recordsStart) {
        std::fputs("unable to open template file", stdout);
        emit log(tr("Неудаётся открыть файл шаблона"));
        return false;
    }
    const QString path = m_folder + QLatin1Char('/') + name;
    if (QFile::exists(path))
        QFile::remove(path);
    if (!QFile::copy(QLatin1String(templateName), path)) {
        std::fputs("unable to copy template file", stdout);
        emit log(tr("[!!]Не удаётся скопировать файл шаблона в %1")
                     .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The copy takes the template's permissions, and a read-only template
    // would give a file that cannot take its records.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner |
                                    QFileDevice::WriteOwner);
    return reopenTarget(name, recordsStart);
}

// Opens the named file of the folder as it is, without truncating it, for
// records from the position on.
bool manager_sorvat::reopenTarget(const QString &name, qint64 position)
{
    m_target.setFileName(m_folder + QLatin1Char('/') + name);
    m_writeFailed = false;
    if (!m_target.open(QIODevice::ReadWrite) || !m_target.seek(position)) {
        m_target.close();
        std::fputs("unable to open target file", stdout);
        emit log(tr("Не удаётся открыть файл для записи истории"));
        return false;
    }
    return true;
}

// The continuations an earlier run left for a day would stand beside the
// day's new records and show again as part of that day.
bool manager_sorvat::removeContinuations(const QDate &day)
{
    const QString stem = day.toString(QStringLiteral("dd.MM.yy_"));
    QDir folder(m_folder);
    const QStringList names =
        folder.entryList({stem + QLatin1String("*.sva")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QString number = name.mid(stem.size(), name.size() - stem.size() - 4);
        if (number.toInt() <= 0 || QString::number(number.toInt()) != number ||
            folder.remove(name))
            continue;
        emit log(tr("[!!]Не удаётся удалить файл %1")
                     .arg(QDir::toNativeSeparators(folder.filePath(name))));
        return false;
    }
    return true;
}
