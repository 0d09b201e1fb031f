#include "KvdTableOps.h"

namespace KvdTableOps {

// ---- rebuild inputs (alter, add column) ----

// ---- table operations (copy, drop, empty, rename, new tables) ----

// ---- column, index and trigger commands ----

}  // namespace KvdTableOps
