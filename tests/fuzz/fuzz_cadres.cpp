// The frame table is a file a site may put next to the program: whatever it
// holds, loading it and decoding frames of every cadr it names must stay
// inside the parameter table and never hang.
#include "converter/parameterreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Freed at exit, which removes the folder (run.sh also points TMPDIR at its
// own work folder, so a crashed run leaves nothing behind either).
std::unique_ptr<QTemporaryDir> work;

QByteArray frame(quint32 cadr, quint32 data)
{
    QByteArray bytes("\xea\xea\x08", 3);
    const quint32 words[3] = {cadr, 0x5178c000u /* 2020-05-28 12:00:00 */, data};
    for (quint32 w : words)
        for (int i = 0; i < 4; ++i)
            bytes.append(char((w >> (8 * i)) & 0xff));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    std::freopen("/dev/null", "w", stdout);
    work = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(work->path());
    QDir().mkdir(QStringLiteral("archive"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile table(QStringLiteral("cadres.xml"));
        if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        table.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QByteArray frames;
    {
        ParameterReader reader(QStringLiteral("archive"));
        reader.loadDescription();
        for (const CadrDescriptor &cadr : reader.cadres()) {
            for (const CadrDescriptor::DataByte &b : cadr.dataBytes)
                if (b.parameter >= int(reader.parameters().size()) || b.parameterByte < 0 ||
                    b.parameterByte > 3)
                    std::abort();
            if (frames.size() < 64 * 15 * 2) {
                frames += frame(quint32(cadr.id), 0x80FF7F01u);
                frames += frame(quint32(cadr.id), 0x00000080u);
            }
        }
    }
    QFile archive(QStringLiteral("archive/0001"));
    if (!archive.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    archive.write(frames);
    archive.close();

    ParameterReader reader(QStringLiteral("archive"));
    ParameterSample sample;
    int result;
    int calls = 0;
    while ((result = reader.nextSample(sample)) >= 0) {
        if (result == 1 && (sample.index < 0 || size_t(sample.index) >= reader.parameters().size()))
            std::abort();
        if (++calls > 64 * 2 * 5 + 10)
            std::abort(); // more samples than the frames can give
    }
    return 0;
}
