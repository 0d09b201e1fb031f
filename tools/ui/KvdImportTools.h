#pragma once
// The import windows' part of the tool hooks.

// Fills the creators of the sheet import and the large-file import, and the EditCSVList and
// ImportFromFile slots (called by InstallToolHooks).
void InstallImportToolHooks();
