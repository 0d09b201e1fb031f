#pragma once
// What the database window's table, column, index and trigger operations build before they run:
// rebuild inputs from layouts, names and prompts' steps, statements. No widget, no dialog.
#include <QString>
#include <QStringList>

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

// ---- table operations (copy, drop, empty, rename, new tables) ----

// ---- column, index and trigger commands ----

}  // namespace KvdTableOps
