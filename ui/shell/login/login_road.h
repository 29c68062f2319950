// The program's login road: the login dialog built and run modally with no owner; the dialog
// object stays until DestroyLoginDialog (the entry's teardown).
#pragma once

#include "kit/wtypes.h"

class CKitSetup;
class CLoginDlg;

// Runs the dialog; 1 after a successful log-in, 2 when it was closed.
INT_PTR RunLoginDialog(CKitSetup& kit);
void DestroyLoginDialog();
// Ends the run for the hand-over to the update mover (UI thread): the main window through its
// exit steps when it is up, else the login dialog as its close button does.
void EndRunForUpdate();
// The dialog of this run (null before RunLoginDialog and after DestroyLoginDialog).
CLoginDlg* GetLoginDialog();
