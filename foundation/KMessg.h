#pragma once
// The program's own message window and its routines: notices, notes, warnings,
// questions and prompts, each answerable through the responder seam.
#include "Dialogs.h"
