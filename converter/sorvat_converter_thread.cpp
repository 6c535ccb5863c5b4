/*
 * Runs one folder export in its own thread and reports the outcome.
 */
#include "converter/sorvat_converter_thread.h"

#include "converter/manager_sorvat.h"

sorvat_converter_thread::sorvat_converter_thread(const QString &folder, QObject *parent)
    : ConversionThread(parent), m_folder(folder)
{
}

void sorvat_converter_thread::run()
{
    // Cleared first, so an earlier run's success does not linger.
    setSucceeded(false);
    manager_sorvat manager;
    relay(&manager);
    const bool ok = manager.process(m_folder);
    emit log(ok ? tr("Готово") : tr("Завершено с ошибками"));
    setSucceeded(ok);
}
