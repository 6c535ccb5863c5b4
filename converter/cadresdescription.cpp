#include "converter/cadresdescription.h"

#include <cstdio>

std::unique_ptr<QFile> openCadresDescription()
{
    auto file = std::make_unique<QFile>(QStringLiteral("cadres.xml"));
    if (file->open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    std::fputs("\r\nCan not open external xml file\r\n", stdout);
    file = std::make_unique<QFile>(QStringLiteral(":/xml/Merkon/ARC_parser/cadres.xml"));
    if (file->open(QIODevice::ReadOnly | QIODevice::Text))
        return file;
    std::fputs("\r\nCan not open file\r\n", stdout);
    return nullptr;
}
