/*
 * Decodes archive frames into parameter values by an XML table that says which byte of which
 * parameter each of a frame's four data bytes holds. The first nextSample loads the table; each
 * frame read is then matched to a cadr by id, decode stores its bytes in m_parameters, and
 * takeUpdated hands out the flagged parameters one by one. A parameter's position in the table is
 * its identity: data bytes refer to it and samples report it as index. Raw bytes stay in
 * m_parameters between frames, so a value can be put together from several frames.
 */
#include "converter/parameterreader.h"

#include "converter/cadresdescription.h"

#include <algorithm>

namespace {

// A missing attribute, text that is no number and a value beyond int all give 0. With base 16,
// "1A" gives 26.
int intAttribute(const QXmlStreamAttributes &attributes, const char *name, int base = 10)
{
    bool ok = false;
    const int value = attributes.value(QLatin1String(name)).toInt(&ok, base);
    return ok ? value : 0;
}

} // namespace

ParameterReader::ParameterReader(const QString &folder, QSqlDatabase *database, QObject *parent)
    : FolderReader(folder, database, parent)
{
}

ParameterReader::ParameterReader(const QString &folder, QObject *parent)
    : FolderReader(folder, nullptr, parent)
{
}

// The load flags start clear and only nextSample sets m_loadFailed, so the answer means something
// only after a pass has run.
bool ParameterReader::complete() const
{
    return !m_loadFailed && !m_bytesLeftOut && unreadFiles().isEmpty() && !bookkeepingFailed();
}

std::unique_ptr<QFile> ParameterReader::openDescription()
{
    QString text;
    std::unique_ptr<QFile> file = openCadresDescription(&text);
    if (!text.isEmpty())
        writeConsole(text);
    return file;
}

// Counts start tags at any depth, up to the end of the file or the first XML error, since atEnd
// turns true for both.
int ParameterReader::countElements(const QString &name)
{
    const std::unique_ptr<QFile> file = openDescription();
    if (!file) {
        emit log(tr("[!!]Не удаётся открыть файл описания кадров"));
        return 0;
    }
    QXmlStreamReader xml(file.get());
    int count = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            ++count;
    return count;
}

// Parses the file three times: two counts size the vectors, the third pass fills them.
// m_parameters needs its full size before readCadres runs, because parameter numbers are checked
// against it; so the two sections may stand in either order.
bool ParameterReader::loadDescription()
{
    const int parameterCount = countElements(QStringLiteral("parameter"));
    writeConsole(QStringLiteral("Parameters in XML: %1\r\n").arg(parameterCount));
    if (parameterCount == 0)
        return false;
    m_parameters.assign(size_t(parameterCount), CadrParameter());
    const int cadrCount = countElements(QStringLiteral("cadr"));
    writeConsole(QStringLiteral("Cadres     in XML: %1\r\n").arg(cadrCount));
    if (cadrCount == 0)
        return false;
    m_cadres.assign(size_t(cadrCount), CadrDescriptor());

    const std::unique_ptr<QFile> file = openDescription();
    if (!file) {
        emit log(tr("[!!]Не удаётся открыть файл описания кадров"));
        return false;
    }
    m_xml.setDevice(file.get());
    while (!m_xml.atEnd()) {
        if (m_xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (m_xml.name() == QLatin1String("cadres"))
            readCadres();
        else if (m_xml.name() == QLatin1String("parameters"))
            readParameters();
    }
    // The file is destroyed on return while m_xml lives on as a member, so the reader has to let
    // go of it here.
    m_xml.setDevice(nullptr);
    m_loaded = true;
    return true;
}

void ParameterReader::readCadres()
{
    size_t entry = 0;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::EndElement && m_xml.name() == QLatin1String("cadres"))
            return;
        // The entry moves on at the closing tag, not the opening one, so that the data_byte
        // elements inside a cadr still land in that cadr's descriptor.
        if (token == QXmlStreamReader::EndElement && m_xml.name() == QLatin1String("cadr")) {
            ++entry;
            continue;
        }
        if (token != QXmlStreamReader::StartElement || entry >= m_cadres.size())
            continue;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        CadrDescriptor &cadr = m_cadres[entry];
        if (m_xml.name() == QLatin1String("cadr")) {
            cadr.id = intAttribute(attributes, "id", 16);
        } else if (m_xml.name() == QLatin1String("data_byte")) {
            const int number = intAttribute(attributes, "data_byte_number");
            const int parameter = intAttribute(attributes, "parameter");
            const int byte = intAttribute(attributes, "parameter_byte");
            // A byte that cannot be placed is left out, so that a wrong
            // line cannot write outside a parameter's value.
            if (number < 0 || number > 3 || byte < 0 || byte > 3 || parameter < 0 ||
                size_t(parameter) >= m_parameters.size()) {
                emit log(tr("[!!]Кадр %1: байт данных %2 не может быть размещён (параметр %3, "
                            "байт %4), пропущен")
                             .arg(cadr.id, 0, 16)
                             .arg(number)
                             .arg(parameter)
                             .arg(byte));
                m_bytesLeftOut = true;
                continue;
            }
            cadr.dataBytes[number].parameter = parameter;
            cadr.dataBytes[number].parameterByte = byte;
        }
    }
}

void ParameterReader::readParameters()
{
    size_t entry = 0;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::EndElement && m_xml.name() == QLatin1String("parameters"))
            return;
        if (token != QXmlStreamReader::StartElement || m_xml.name() != QLatin1String("parameter") ||
            entry >= m_parameters.size())
            continue;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        CadrParameter &parameter = m_parameters[entry++];
        parameter.length = intAttribute(attributes, "length");
        parameter.isSigned = intAttribute(attributes, "signed");
        bool ok = false;
        const float mul = attributes.value(QLatin1String("mul")).toFloat(&ok);
        parameter.mul = ok ? mul : 0.0f;
        parameter.timeMark = attributes.value(QLatin1String("type")) == QLatin1String("time_vq580");
    }
}

// Returns 1 with a sample filled in, 0 when the frame read gave none and the caller should call
// again, and -1 when no frame is left.
int ParameterReader::nextSample(ParameterSample &sample)
{
    // A table that does not load is not read again for every frame (two
    // parses per frame made a large folder take hours); the pass reads to
    // the end of the folder decoding nothing, and says so once.
    if (!m_loaded && !m_loadFailed && !loadDescription()) {
        m_loadFailed = true;
        emit log(tr("[!!]Описание кадров не загружено, кадры не расшифрованы"));
    }
    // One frame can update up to four parameters but a call returns one sample, so those still
    // waiting go out before the next frame overwrites their values.
    if (takeUpdated(sample))
        return 1;
    if (readFrame(sample) < 0) {
        writeConsole(QStringLiteral("No more cadres\r\n"));
        return -1;
    }
    for (const CadrDescriptor &cadr : m_cadres) {
        // With a repeated id the first descriptor in the table wins.
        if (cadr.id == sample.index) {
            decode(cadr, sample);
            return takeUpdated(sample) ? 1 : 0;
        }
    }
    // The unsigned cast prints an id with the top bit set as plain hex digits instead of a
    // negative number.
    writeConsole(QStringLiteral("Unknown cadr %1\r\n")
                     .arg(QString::number(quint32(sample.index), 16).toUpper()));
    return 0;
}

// Data byte k is bits 8k to 8k+7 of the frame's raw word: for 0x04030201, byte 0 is 0x01 and byte
// 3 is 0x04. Parameter bytes that this frame does not carry keep their earlier contents.
void ParameterReader::decode(const CadrDescriptor &cadr, const ParameterSample &frame)
{
    const quint32 data = quint32(frame.raw);
    for (int k = 0; k < 4; ++k) {
        const CadrDescriptor::DataByte &slot = cadr.dataBytes[k];
        if (slot.parameter < 0)
            continue;
        CadrParameter &parameter = m_parameters[size_t(slot.parameter)];
        // The scan start may only move down here; otherwise takeUpdated would pass over a
        // parameter flagged below it.
        m_scanFrom = std::min(m_scanFrom, size_t(slot.parameter));
        const quint8 byte = quint8(data >> (8 * k));
        parameter.raw[slot.parameterByte] = byte;
        // Extends the sign of a short value once its top byte arrives. With length 2, byte 1 =
        // 0xFE sets raw[2] and raw[3] to 0xFF, while 0x7E sets them to 0. A 4-byte value has
        // nothing to fill.
        if (parameter.isSigned == 1 && parameter.length <= 3 &&
            slot.parameterByte == parameter.length - 1) {
            const quint8 fill = (byte & 0x80) ? 0xFF : 0x00;
            for (int i = qMax(parameter.length, 0); i < 4; ++i)
                parameter.raw[i] = fill;
        }
        parameter.updated = true;
        parameter.time = frame.time;
        parameter.seconds = frame.seconds;
    }
}

bool ParameterReader::takeUpdated(ParameterSample &sample)
{
    // Only decode sets the flags, lowest first is taken: no parameter below
    // the one handed out last is still flagged.
    for (size_t i = m_scanFrom; i < m_parameters.size(); ++i) {
        CadrParameter &parameter = m_parameters[i];
        if (!parameter.updated)
            continue;
        sample.index = qint32(i);
        sample.time = parameter.time;
        sample.seconds = parameter.seconds;
        sample.raw = parameter.rawValue();
        sample.value = double(sample.raw) / double(parameter.mul);
        parameter.updated = false;
        // If a frame updated parameters 3 and 7, the first call returns 3 and the next one starts
        // at 4 and finds 7.
        m_scanFrom = i + 1;
        return true;
    }
    // With nothing flagged, further calls end at once until decode lowers the start again.
    m_scanFrom = m_parameters.size();
    return false;
}
