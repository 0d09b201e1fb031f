#pragma once
#include <QString>

// Points HOME and the XDG folders into Folder and picks the offscreen platform unless one
// is set; call before the application object.
void UseBenchHome(const QString& Folder);
