/*
 * Tries a file in the working directory first, then the copy in the Qt resources, and returns the
 * first that opens, already open for reading in text mode and owned by the caller.
 */
#include "converter/cadresdescription.h"

std::unique_ptr<QFile> openCadresDescription(QString *consoleText)
{
    consoleText->clear();
    auto file = std::make_unique<QFile>(QStringLiteral("cadres.xml"));
    if (file->open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    *consoleText = QStringLiteral("\r\nCan not open external xml file\r\n");
    file = std::make_unique<QFile>(QStringLiteral(":/xml/Merkon/ARC_parser/cadres.xml"));
    if (file->open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    *consoleText += QStringLiteral("\r\nCan not open file\r\n");
    return nullptr;
}
