#pragma once
// Enter in an editable combo box acts on the text the box shows.
#include <functional>

class QComboBox;

// Return and Enter pressed in Box (its list closed) no longer reach the box, so neither its
// inline completion nor an item of its list replaces the text shown; OnEnter, when given,
// runs instead. The key's release still reaches the box and its window.
void EnterKeepsShownText(QComboBox* Box, std::function<void()> OnEnter = {});
