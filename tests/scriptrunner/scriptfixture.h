/*
 * Gathers the output of one long-lived runner in a single buffer and returns only what each run
 * added.
 */
#ifndef SCRIPTFIXTURE_H
#define SCRIPTFIXTURE_H

#include "scriptrunner/scriptrunner.h"

#include <QBuffer>
#include <QByteArray>

// Runs script texts on one runner and collects what it prints.
struct ScriptFixture
{
    ScriptFixture()
    {
        output.open(QIODevice::WriteOnly);
        runner.setOutput(&output);
    }

    QByteArray run(const QByteArray &script)
    {
        QByteArray text = script;
        QBuffer source(&text);
        const qint64 before = output.pos();
        runner.run(&source);
        return output.data().mid(static_cast<int>(before));
    }

    QBuffer output;
    // Declared after output, so it is destroyed before the buffer it writes to.
    ScriptRunner runner;
};

#endif
