#ifndef SORVAT_CONVERTER_THREAD_H
#define SORVAT_CONVERTER_THREAD_H

#include "converter/conversionthread.h"

// One export of an archive folder into the other control station's daily
// archive files (manager_sorvat, on the stack of run). The last log line is
// "Готово" or "Завершено с ошибками". requestInterruption ends the export
// between two samples, with whole records written.
class sorvat_converter_thread : public ConversionThread
{
    Q_OBJECT
public:
    explicit sorvat_converter_thread(const QString &folder, QObject *parent = nullptr);

protected:
    void run() override;

private:
    QString m_folder;
};

#endif
