#include "converter/manager_sorvat.h"

#include "converter/archivetime.h"
#include "converter/parameterreader.h"
#include "platform/boundedfile.h"
#include "platform/checkedsave.h"
#include "platform/stagedfiles.h"

#include <QDir>
#include <QThread>

#include <algorithm>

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

// The template "header.dat" of the working directory, read whole: only a
// plain file of at most maxFileBytes (a FIFO would hold the export for
// ever, a link to /dev/zero flood it) and at least the header, since a
// shorter one would put the records behind a gap of zeros, where the
// station's program does not look for them.
bool readTemplate(QByteArray *bytes, QString *reason)
{
    if (!readBoundedFile(QLatin1String(templateName), manager_sorvat::maxFileBytes, bytes, reason))
        return false;
    if (bytes->size() >= manager_sorvat::recordsStart)
        return true;
    bytes->clear();
    *reason = QStringLiteral("shorter than its header of %1 bytes").arg(manager_sorvat::recordsStart);
    return false;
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

manager_sorvat::manager_sorvat(QObject *parent) : ConversionWorker(parent) {}

manager_sorvat::~manager_sorvat() = default;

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
    m_targetName.clear();
    m_records.clear();
    m_staged.reset(new StagedFiles(folder));
    listEarlierContinuations();
    const bool written = convert() && closeTarget();
    m_targetName.clear();
    m_records.clear();
    m_content.clear();
    const bool done = written && putInPlace() && removeStaleContinuations();
    m_staged.reset(); // what a failed run kept aside goes
    return done;
}

// Every file of the run at once, now that each is whole.
bool manager_sorvat::putInPlace()
{
    QString path;
    QString reason;
    return m_staged->commit(&path, &reason) || reportWriteFailure(path, reason);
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
    if (m_targetName.isEmpty())
        return true;
    m_days.insert(m_day, {m_continuation, recordsEnd()});
    QByteArray content = m_content;
    if (content.size() < recordsEnd())
        content.resize(int(recordsEnd()));
    std::copy(m_records.begin(), m_records.end(), content.begin() + m_recordsFrom);
    m_records.clear();
    m_content.clear();
    const QString name = m_targetName;
    m_targetName.clear();
    QString reason;
    if (!m_staged->stage(name, content, &reason))
        return reportWriteFailure(pathOf(name), reason);
    return true;
}

bool manager_sorvat::reportOpenFailure(const QString &path, const QString &reason)
{
    const QString shown = QDir::toNativeSeparators(path);
    writeConsole(QStringLiteral("unable to open target file %1: %2").arg(shown, reason));
    emit log(tr("Не удаётся открыть файл для записи истории") +
             QStringLiteral(" %1: %2").arg(shown, reason));
    return false;
}

bool manager_sorvat::reportWriteFailure(const QString &path, const QString &reason)
{
    const QString shown = QDir::toNativeSeparators(path);
    writeConsole(QStringLiteral("unable to write target file %1: %2").arg(shown, reason));
    emit log(tr("[!!]Не удаётся записать файл %1: %2").arg(shown, reason));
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
// it stopped: starting it afresh would throw away what this run wrote.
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
    return openTarget(fileName(day, 0));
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
    QString reason;
    if (m_template.isEmpty() && !readTemplate(&m_template, &reason)) {
        // Where it was looked for: the working directory is easily another
        // than the user thinks.
        const QString where = QDir::toNativeSeparators(QDir::currentPath());
        writeConsole(QStringLiteral("unable to open template file %1 in %2: %3")
                         .arg(QLatin1String(templateName), where, reason));
        emit log(tr("Неудаётся открыть файл шаблона %1 в папке %2")
                     .arg(QLatin1String(templateName), where) +
                 QStringLiteral(": ") + reason);
        return false;
    }
    m_content = m_template;
    m_recordsFrom = recordsStart;
    return startTarget(name);
}

// Goes on with the named file as this run wrote it, for records from the
// position on.
bool manager_sorvat::reopenTarget(const QString &name, qint64 position)
{
    QString reason;
    if (!readBoundedFile(m_staged->stagedPath(name), maxFileBytes, &m_content, &reason))
        return reportOpenFailure(pathOf(name), reason);
    if (m_content.size() < position)
        return reportOpenFailure(pathOf(name), QStringLiteral("shorter than this run wrote it"));
    m_recordsFrom = position;
    return startTarget(name);
}

// A name that a folder or a FIFO takes fails the run when its day begins.
// A link that stands at the name is replaced itself, never written through.
bool manager_sorvat::startTarget(const QString &name)
{
    QString reason;
    if (!replacesPlainFile(pathOf(name), &reason))
        return reportOpenFailure(pathOf(name), reason);
    m_targetName = name;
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

// The continuations an earlier run left beyond a day's new ones would stand
// beside the day's new records and show again as part of that day. They go
// once the run has written every file whole; a failed run leaves them.
bool manager_sorvat::removeStaleContinuations()
{
    QDir folder(m_folder);
    for (auto day = m_days.constBegin(); day != m_days.constEnd(); ++day) {
        for (const QString &name : m_earlier.value(dayName(day.key()))) {
            const int mark = name.lastIndexOf(QLatin1Char('_'));
            if (name.mid(mark + 1, name.size() - mark - 5).toInt() <= day->continuation)
                continue; // replaced by this run's own file
            if (folder.remove(name) || !folder.exists(name))
                continue;
            emit log(tr("[!!]Не удаётся удалить файл %1")
                         .arg(QDir::toNativeSeparators(folder.filePath(name))));
            return false;
        }
    }
    return true;
}
