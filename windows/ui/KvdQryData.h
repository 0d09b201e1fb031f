#pragma once
// SQL editor helpers of the query pop-outs, shared with the database window's editors.
class TSynEdit;

// Adds or removes "--" line comments (or a "/*" ... "*/" block) on the editor's selection, or
// on the caret's line when nothing is selected.
void ToggleSQLComment(TSynEdit* Editor, bool BlockStyle, bool Add);
