#pragma once
// General utilities of the program: text and number routines, delimited text,
// string lists, the settings store and the shell services.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <QtGlobal>
#include "TStringList.h"
#include "SysUtils.h"

// ---- Text routines ---------------------------------------------------------

// ---- Delimited text --------------------------------------------------------

// ---- String lists ----------------------------------------------------------

// ---- Settings store --------------------------------------------------------

// ---- Shell, clipboard, run-time menus and timers ---------------------------

