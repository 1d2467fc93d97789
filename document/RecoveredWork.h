#pragma once
// Unsaved work left by an instance that ended without saving (a signal, a
// crash, a lost session) is offered back at start-up.

class CPelorandDoc;

// Asks about each piece of such work, newest first: Yes opens it in `doc`
// as a modified document under its original name (and ends the offers),
// No deletes it. Work that cannot be opened now stays for the next start.
void OfferRecoveredWork(CPelorandDoc& doc);

inline constexpr const char* kMsgRecoverSound =
    "The sound \"%s\" was not saved when Pelorand ended.\n\nRecover it?";
inline constexpr const char* kMsgRecoverRecording =
    "The recording into \"%s\" was not saved when Pelorand ended.\n\nRecover it?";
