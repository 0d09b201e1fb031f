#include "KvdQryData.h"

#include "KvdQryDataText.h"
#include "SynEdit.h"

void ToggleSQLComment(TSynEdit* Editor, bool BlockStyle, bool Add)
{
    if (!Editor || Editor->ReadOnly()) return;
    const TSQLCommentEdit e =
        ToggleSQLCommentText(Editor->Text(), Editor->SelStart(), Editor->SelLength(), BlockStyle, Add);
    if (e.With == Editor->Text().mid(e.From, e.Length)) return;
    // one replacement, so the editor's own undo takes it back in one step
    Editor->SetSelStart(e.From);
    Editor->SetSelLength(e.Length);
    Editor->replaceSelectedText(e.With);
    if (e.Select) {
        Editor->SetSelStart(e.SelStart);
        Editor->SetSelLength(e.SelLength);
    } else {
        Editor->SetCaretPos(e.SelStart + e.SelLength);
    }
}
