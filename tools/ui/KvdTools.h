#pragma once
// The tool windows' side of the program: fills the tool slots of KvdToolHooks.

// Fills the creators and entry points of the tool windows; called before CreateProgramWindows.
void InstallToolHooks();
