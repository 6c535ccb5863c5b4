/*
 * Defines the two shared resource paths and the models they start with.
 */
#include "gui/modelpaths.h"

QString currentModelPath = QStringLiteral(":/xml/device_models/valtor_dlv2.xml");
QString presetModelPath = QStringLiteral(":/xml/device_models/norvel.xml");
