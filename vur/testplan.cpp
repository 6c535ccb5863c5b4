/*
 * Checks a test plan, prints it as text and carries it to and from its file. The rangeFunctions
 * table ties each range code to its list and its size limit, while code 6, a plain address list,
 * gets branches of its own. Both file directions follow funcList: it decides which sections are
 * written and which the reader expects next. Reading fills a local plan that replaces the caller's
 * only after the last section has passed its checks. The check functions return a text, and an
 * empty one means nothing is wrong.
 */
#include "vur/testplan.h"

#include "platform/boundedfile.h"
#include "platform/checkedsave.h"

#include <QDataStream>
#include <QSaveFile>

namespace {

// The lists of range functions, in the order the plan lists them.
struct RangeFunction
{
    int code;
    // A pointer to member names the list without tying it to one plan, so both ranges() overloads
    // can apply it to their own object.
    QList<RegRange> TestPlan::*ranges;
    // Registers one request carries: 125 in a read, 123 in a write.
    int maxRegisters;
};
const RangeFunction rangeFunctions[] = {
    {3, &TestPlan::ranges03, 125},
    {4, &TestPlan::ranges04, 125},
    {16, &TestPlan::ranges16, 123},
};

const RangeFunction *rangeFunction(int code)
{
    for (const RangeFunction &f : rangeFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

QString hex(qint32 value)
{
    return QString::number(value, 16);
}

QString rangeLine(int code, const QList<RegRange> &ranges)
{
    QString line = functionName(code) + QStringLiteral(" | ");
    for (const RegRange &r : ranges)
        line += hex(r.first) + QLatin1Char('-') + hex(r.last) + QLatin1Char(' ');
    return line;
}

const QString truncatedText = QStringLiteral("файл короче, чем говорят его счётчики");

QString tooLongText(qint64 count)
{
    return QStringLiteral("список из %1 записей, в плане их не больше %2")
        .arg(count)
        .arg(TestPlan::maxEntries);
}

// Reads a list as Qt's list operator stores it (quint32 count, then the
// elements), but refuses a count that the rest of the file cannot hold
// instead of reserving room for it, then one beyond maxEntries, and a list
// cut short instead of keeping what arrived.
template <class T>
bool readList(QDataStream &in, int elementSize, QList<T> *list, QString *error)
{
    *error = truncatedText;
    // The error is already set, so an early return for missing bytes needs nothing more;
    // tooLongText() overwrites it and success clears it.
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        return false;
    // The stream runs over bytes held in memory, so this is exactly what remains. The product
    // below is taken in 64 bits: 600,000,000 elements of 8 bytes make 4,800,000,000, which would
    // wrap in 32 bits and look far smaller.
    const qint64 left = in.device()->size() - in.device()->pos();
    if (qint64(count) * elementSize > left)
        return false;
    if (count > quint32(TestPlan::maxEntries)) {
        *error = tooLongText(count);
        return false;
    }
    QList<T> read;
    read.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        T element;
        in >> element;
        read.append(element);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    *list = read;
    error->clear();
    return true;
}

// Reads the section of one function code into plan; codes without a section
// read nothing.
bool readSection(QDataStream &in, int code, TestPlan *plan, QString *error)
{
    // The sizes handed to readList() are the stored ones: 4 bytes for an address, 8 for a range's
    // two qint32. They must change together with the stream operators.
    if (code == 6) {
        if (!readList(in, 4, &plan->regs06, error))
            return false;
        for (int address : plan->regs06) {
            *error = addressError(address);
            if (!error->isEmpty())
                return false;
        }
        return true;
    }
    // A code without a list consumes no bytes, so the next code's section starts at the same
    // position.
    QList<RegRange> *ranges = plan->ranges(code);
    if (!ranges)
        return true;
    if (!readList(in, 8, ranges, error))
        return false;
    for (const RegRange &r : *ranges) {
        *error = rangeError(code, r);
        if (!error->isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString functionName(int function)
{
    // At least two decimal digits, filled with zeros: 3 gives 03, 16 stays 16.
    return QStringLiteral("%1").arg(function, 2, 10, QLatin1Char('0'));
}

QString addressError(qint64 address)
{
    if (address >= 0 && address <= 65535)
        return QString();
    return QStringLiteral("адрес %1 вне 0-65535").arg(address);
}

QString rangeError(int function, const RegRange &range)
{
    // Both ends are checked first, which keeps them within 0-65535, so count() further down cannot
    // overflow; the order test then makes it at least 1. For function 3, 0-124 is 125 registers
    // and passes, 0-125 is 126 and is refused.
    QString error = addressError(range.first);
    if (error.isEmpty())
        error = addressError(range.last);
    if (!error.isEmpty())
        return error;
    const QString which = QStringLiteral("диапазон %1-%2 функции %3")
                              .arg(range.first)
                              .arg(range.last)
                              .arg(functionName(function));
    if (range.first > range.last)
        return which + QStringLiteral(": первый регистр больше последнего");
    const RangeFunction *f = rangeFunction(function);
    if (f && range.count() > f->maxRegisters)
        return which + QStringLiteral(": %1 регистров, в одном запросе не больше %2")
                           .arg(range.count())
                           .arg(f->maxRegisters);
    return QString();
}

QList<RegRange> *TestPlan::ranges(int function)
{
    const RangeFunction *f = rangeFunction(function);
    return f ? &(this->*(f->ranges)) : nullptr;
}

const QList<RegRange> *TestPlan::ranges(int function) const
{
    const RangeFunction *f = rangeFunction(function);
    return f ? &(this->*(f->ranges)) : nullptr;
}

QList<int> TestPlan::usedFunctions() const
{
    QList<int> codes;
    // Code 6 has to be asked apart: ranges(6) is null and must not be dereferenced.
    for (int code : {3, 4, 6, 16})
        if (code == 6 ? !regs06.isEmpty() : !ranges(code)->isEmpty())
            codes << code;
    return codes;
}

QStringList TestPlan::lines() const
{
    QStringList out;
    for (int code : usedFunctions()) {
        if (code != 6) {
            out << rangeLine(code, *ranges(code));
            continue;
        }
        QString line = QStringLiteral("06 | ");
        for (int address : regs06)
            line += hex(address) + QLatin1Char(' ');
        out << line;
    }
    return out;
}

bool TestPlan::write(const QString &fileName, QString *error) const
{
    // Checked before the file is opened, so an oversized list is refused with the existing file
    // untouched.
    for (qint64 count : {funcList.size(), ranges03.size(), ranges04.size(), regs06.size(),
                         ranges16.size()}) {
        if (count > maxEntries) {
            *error = tooLongText(count);
            return false;
        }
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("не удалось создать файл: ") + file.errorString();
        return false;
    }
    QDataStream out(&file);
    out << requestCount << funcList;
    // readSection() consumes sections by the same list, so the codes skipped here must be the ones
    // it skips.
    for (int code : funcList) {
        if (code == 6)
            out << regs06;
        else if (const QList<RegRange> *list = ranges(code))
            out << *list;
    }
    QString reason;
    if (!commitCheckedSave(file, &reason)) {
        *error = QStringLiteral("не удалось записать файл: ") + reason;
        return false;
    }
    return true;
}

bool TestPlan::read(const QString &fileName, QString *error)
{
    QByteArray bytes;
    QString reason;
    if (!readBoundedFile(fileName, maxFileBytes, &bytes, &reason)) {
        *error = QStringLiteral("не удалось открыть файл: ") + reason;
        return false;
    }
    QDataStream in(bytes);
    TestPlan plan;
    in >> plan.requestCount;
    if (in.status() != QDataStream::Ok) {
        *error = truncatedText;
        return false;
    }
    if (!readList(in, 4, &plan.funcList, error))
        return false;
    for (int code : plan.funcList)
        if (!readSection(in, code, &plan, error))
            return false;
    *this = plan;
    return true;
}
