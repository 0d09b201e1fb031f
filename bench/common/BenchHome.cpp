/*
 * Sets environment variables of this process, so children it starts later inherit the same folders
 * and platform.
 */
#include "BenchHome.h"
#include <QByteArray>

void UseBenchHome(const QString& Folder)
{
    qputenv("HOME", Folder.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Folder + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (Folder + "/.local/share").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}
