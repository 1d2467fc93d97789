#pragma once
// What every dialog of the program does for the keyboard and for assistive
// technologies, as GTK's own dialogs do: it is read as a dialog; each field
// is labelled by the text beside or above it (its mnemonic moves there);
// every button has a mnemonic; the cancelling button stands left of the
// affirmative one; Return presses the default button from any field, and
// Escape cancels. Applied to each dialog before it is shown; a second time
// does nothing.

class wxDialog;

void ApplyDialogManners(wxDialog& dialog);
