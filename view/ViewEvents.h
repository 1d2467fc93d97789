#pragma once
// Notices that reach the view from the sound thread, re-posted as wx events
// so that they are handled on the user-interface thread.

#include <wx/event.h>

// End of a "notify" command: GetInt() the flags, GetExtraLong() the device id.
wxDECLARE_EVENT(EVT_MCI_NOTIFY, wxThreadEvent);
// A mixer control changed: GetExtraLong() the control id.
wxDECLARE_EVENT(EVT_MIXER_CONTROL_CHANGE, wxThreadEvent);
