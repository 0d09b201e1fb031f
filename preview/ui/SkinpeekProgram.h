#pragma once
// The style preview program: its start, its window and its end on SIGTERM or SIGINT.
#include <functional>

class TfrmStyleTest;

// Installs the SIGTERM/SIGINT handling; the first thing the program does.
void InstallSkinpeekSignals();
// Runs the program; Created, when given, sees the window before the loop starts.
int RunSkinpeek(int& argc, char** argv, const std::function<void(TfrmStyleTest*)>& Created = {});
// Closes an open dialog and then the window, as their close buttons do; before the window
// exists the request waits for it.
void RequestSkinpeekClose();
