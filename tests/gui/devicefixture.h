#ifndef DEVICEFIXTURE_H
#define DEVICEFIXTURE_H

#include "tests/support/guitestmain.h"

#include <QString>

// A device model file among the GUI tests' data.
inline QString dataPath(const QString &name)
{
    return qEnvironmentVariable("TERVANE_SOURCE_DIR") + QStringLiteral("/tests/gui/data/") + name;
}

#endif
