// TEMPORARY: stand-in bodies for the table designer's actions until KvdTblDesignActions.cpp
// replaces this file (delete it then).
#include "KvdTblDesign.h"

// FormCreate makes this its last step, once the widgets and the layout exist, so a body here can
// rely on the toolbar, the grid and the column editor being there.
void TfrmKvdTblDesign::buildActions() {}
// layoutToGrid calls this at the end of a successful fill, when the designer opens and again after
// a column move, so a body has to cope with being run repeatedly.
void TfrmKvdTblDesign::buildPopupMenus() {}
void TfrmKvdTblDesign::btnColAddClick(QObject*) {}
void TfrmKvdTblDesign::btnColDuplicateClick() {}
void TfrmKvdTblDesign::btnColRemoveClick() {}
void TfrmKvdTblDesign::btnTBPKAddClick(QObject*) {}
void TfrmKvdTblDesign::btnTBConstraintEditClick() {}
void TfrmKvdTblDesign::btnTBConstraintDelClick() {}
void TfrmKvdTblDesign::btnIndexAddClick() {}
void TfrmKvdTblDesign::btnTBIndexEditClick() {}
void TfrmKvdTblDesign::btnIndexRemove2Click() {}
void TfrmKvdTblDesign::btnIndTriggerAddClick(QObject*) {}
void TfrmKvdTblDesign::btnTBTrigEditClick() {}
void TfrmKvdTblDesign::btnTBTrigRemoveClick() {}
void TfrmKvdTblDesign::lblTableSQLHelpClick() {}
void TfrmKvdTblDesign::lblColForeignKeyClick() {}
void TfrmKvdTblDesign::btnTemplateClick() {}
void TfrmKvdTblDesign::mnuTableSetCopySQL1Click() {}
void TfrmKvdTblDesign::mnuTableSetTestCreate1Click() {}
void TfrmKvdTblDesign::lblDependantsWarnClick() {}
void TfrmKvdTblDesign::mnuColFuncItem1Click(QObject*) {}
void TfrmKvdTblDesign::mnuColFuncAdd1Click(QObject*) {}
void TfrmKvdTblDesign::mnuConstItem1Click(QObject*) {}
void TfrmKvdTblDesign::mnuIndicesItem1Click(QObject*) {}
void TfrmKvdTblDesign::mnuTriggersItemClick(QObject*) {}
void TfrmKvdTblDesign::mnuTableSetTemplateItem1Click(QObject*) {}
void TfrmKvdTblDesign::removeIndex(int, bool) {}
void TfrmKvdTblDesign::removeConstraint(int, bool) {}
void TfrmKvdTblDesign::removeTrigger(int, bool) {}
void TfrmKvdTblDesign::showHelp(int, int, const QString&, const QString&, int) {}
// GetDesignerTableLayout calls this as soon as the modal run ends, accepted or cancelled, so it
// has to work when the help panel is already hidden.
void TfrmKvdTblDesign::hideHelp() {}
