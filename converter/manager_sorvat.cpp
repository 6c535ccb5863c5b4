#include "converter/manager_sorvat.h"

#include "converter/archivetime.h"
#include "converter/parameterreader.h"

#include <QDir>
#include <QThread>

namespace {

const char templateName[] = "header.dat";

// A sample's moment is the packed time word of its frame, the device clock's
// reading as it was written: equal words are one moment, and its fields are
// the record's time bytes, untouched by any time zone (a frame stamped inside
// an hour the zone skips keeps its 02:30). Its day is the word's date part.
quint32 dayOf(quint32 timeWord)
{
    return timeWord >> 17;
}

// The template "header.dat" of the working directory; empty when it is
// missing, cannot be read whole, or is shorter than the header: such a
// template would put the records behind a gap of zeros, where the station's
// program does not look for them.
QByteArray readTemplate()
{
    QFile file{QLatin1String(templateName)};
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    if (bytes.size() < manager_sorvat::recordsStart || bytes.size() != file.size())
        return QByteArray();
    return bytes;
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

// Writes the bytes whole. A write cut short (a full disk, a size limit) is
// tried again for the rest, so that the file learns the reason why it fails.
bool writeWhole(QFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

manager_sorvat::manager_sorvat(QObject *parent) : ConversionWorker(parent) {}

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
    m_template.clear();
    m_days.clear();
    listEarlierContinuations();
    const bool converted = convert();
    const bool closed = closeTarget();
    return converted && closed;
}

bool manager_sorvat::convert()
{
    // Often just the folder the window opened on: one clear line, and no
    // "Готово" over nothing.
    if (!FolderReader::holdsArchiveFiles(m_folder)) {
        writeConsole(QStringLiteral("No archive files in ") + m_folder + QLatin1Char('\n'),
                     StandardError);
        emit log(tr("[!!]В папке %1 нет архивных файлов").arg(m_folder));
        return false;
    }
    ParameterReader reader(m_folder);
    // Moments and days come from the time words alone.
    reader.setDateTimes(false);
    connect(&reader, &FolderReader::log, this, &manager_sorvat::ilog);
    connect(&reader, &FolderReader::percent, this, &manager_sorvat::ppercent);
    connect(&reader, &FolderReader::console, this, &manager_sorvat::console);
    const QThread *thread = QThread::currentThread();
    SorvatRecord record;
    // One sample for every call: the reader leaves in it the time word of
    // the frame read last, which is the frame each sample it hands out comes
    // from.
    ParameterSample sample;
    if (!nextParameter(reader, sample, thread))
        return reader.complete() && !thread->isInterruptionRequested();
    if (!openDay(dayOf(sample.timeWord)))
        return false;
    // The samples of one moment share its day: that is looked at once per
    // moment. A record is written when the moment after its own begins, so
    // its time bytes are those of the moment that gave it its first input:
    // they are set then, and moments without an input cost nothing more.
    qint64 previous = -1; // no time word
    bool pending = false;
    do {
        const quint32 moment = sample.timeWord;
        if (moment != previous) {
            const quint32 day = dayOf(moment);
            if (pending) {
                writeRecord(record);
                pending = false;
                if (day == m_day && recordsEnd() > fileLimit && !openContinuation())
                    return false;
            }
            if (day != m_day && !openDay(day))
                return false;
            previous = moment;
        }
        const int word = SorvatRecord::channelWord(sample.index);
        if (word >= 0) {
            if (!pending)
                splitDateTime(record, moment);
            record.setWord(word, quint16(sample.raw));
            pending = true;
        }
    } while (nextParameter(reader, sample, thread));
    // A stop leaves the moment in hand unwritten: its samples may be
    // incomplete.
    if (thread->isInterruptionRequested())
        return false;
    if (pending)
        writeRecord(record);
    return reader.complete();
}

void manager_sorvat::splitDateTime(SorvatRecord &record, quint32 timeWord)
{
    const ArchiveTimeFields f = archiveTimeFields(timeWord);
    const int fields[6] = {f.day, f.month, f.yearsSince2000, f.hour, f.minute, f.second};
    for (int i = 0; i < 6; ++i)
        record.bytes[size_t(i)] = quint8(fields[i]);
}

void manager_sorvat::writeRecord(const SorvatRecord &record)
{
    m_records.insert(m_records.end(), record.data(), record.data() + SorvatRecord::size);
}

bool manager_sorvat::closeTarget()
{
    if (!m_target.isOpen())
        return true;
    m_days.insert(m_day, {m_continuation, recordsEnd()});
    // The file's records are written here: a full disk shows now, and its
    // reason is taken before the file is closed.
    const bool written = writeWhole(m_target, m_records.data(), qint64(m_records.size()));
    m_records.clear();
    if (!written) {
        reportWriteFailure();
        m_target.close();
        return false;
    }
    m_target.close();
    if (m_target.error() != QFileDevice::NoError)
        return reportWriteFailure();
    return true;
}

bool manager_sorvat::reportWriteFailure()
{
    writeConsole(QStringLiteral("unable to write target file"));
    emit log(tr("[!!]Не удаётся записать файл %1: %2")
                 .arg(QDir::toNativeSeparators(m_target.fileName()), m_target.errorString()));
    return false;
}

// "dd.MM.yy" of a day (dayOf: the date part of a time word, put back in
// its place for its fields).
QString manager_sorvat::dayName(quint32 day)
{
    const ArchiveTimeFields f = archiveTimeFields(day << 17);
    return QString::asprintf("%02d.%02d.%02d", f.day, f.month, f.yearsSince2000);
}

QString manager_sorvat::fileName(quint32 day, int continuation)
{
    QString name = dayName(day);
    if (continuation > 0)
        name += QStringLiteral("_%1").arg(continuation);
    return name + QStringLiteral(".sva");
}

// A day met again in this run (the device clock was set back) goes on where
// it stopped: replacing its file would throw away what this run wrote.
bool manager_sorvat::openDay(quint32 day)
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
    // Read when the run begins its first file: every file of a run starts
    // as the same copy.
    if (m_template.isEmpty())
        m_template = readTemplate();
    if (m_template.isEmpty()) {
        writeConsole(QStringLiteral("unable to open template file"));
        emit log(tr("Неудаётся открыть файл шаблона"));
        return false;
    }
    // The copy is made by hand: QFile::copy would carry over a read-only
    // template's permissions and wait for every copy to reach the disk,
    // which made an export take several times as long as its reading. A new
    // file in place of the old one also never writes through a link that
    // stands at the name.
    const QString path = m_folder + QLatin1Char('/') + name;
    QFile::remove(path);
    m_target.setFileName(path);
    if (!m_target.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        writeConsole(QStringLiteral("unable to open target file"));
        emit log(tr("Не удаётся открыть файл для записи истории"));
        return false;
    }
    if (m_target.write(m_template) != m_template.size() || !m_target.seek(recordsStart)) {
        m_target.close();
        writeConsole(QStringLiteral("unable to copy template file"));
        emit log(tr("[!!]Не удаётся скопировать файл шаблона в %1")
                     .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    m_recordsFrom = recordsStart;
    return true;
}

// Opens the named file of the folder as it is, without truncating it, for
// records from the position on.
bool manager_sorvat::reopenTarget(const QString &name, qint64 position)
{
    m_target.setFileName(m_folder + QLatin1Char('/') + name);
    if (!m_target.open(QIODevice::ReadWrite | QIODevice::Unbuffered) ||
        !m_target.seek(position)) {
        m_target.close();
        writeConsole(QStringLiteral("unable to open target file"));
        emit log(tr("Не удаётся открыть файл для записи истории"));
        return false;
    }
    m_recordsFrom = position;
    return true;
}

// The continuations that earlier runs left in the folder, by the day's part
// of their names: listed once, before this run writes any.
void manager_sorvat::listEarlierContinuations()
{
    m_earlier.clear();
    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*_*.sva")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const int mark = name.lastIndexOf(QLatin1Char('_'));
        const QString number = name.mid(mark + 1, name.size() - mark - 5);
        if (number.toInt() > 0 && QString::number(number.toInt()) == number)
            m_earlier[name.left(mark)] << name;
    }
}

// The continuations an earlier run left for a day would stand beside the
// day's new records and show again as part of that day.
bool manager_sorvat::removeContinuations(quint32 day)
{
    QDir folder(m_folder);
    for (const QString &name : m_earlier.take(dayName(day))) {
        if (folder.remove(name) || !folder.exists(name))
            continue;
        emit log(tr("[!!]Не удаётся удалить файл %1")
                     .arg(QDir::toNativeSeparators(folder.filePath(name))));
        return false;
    }
    return true;
}
