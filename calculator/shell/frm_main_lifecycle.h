// Start-up's side of the main window: its load, activation and closing handlers, and the
// dialogs its Options and About commands open.
#ifndef TESSEL_SHELL_FRM_MAIN_LIFECYCLE_H
#define TESSEL_SHELL_FRM_MAIN_LIFECYCLE_H

// Hands these to frmMain; before any main window is created.
void ConnectMainWindowHandlers();

#endif
