#pragma once
// Messages of the Record and Delete commands. The MCI error's own text is
// appended to the two that end in "MCI Error: ", the conversion result's
// text to the one that ends in "Error: ".

inline constexpr const char* kMsgNoTempFileName =
    "Sorry, couldn't produce a valid\ntemporary file name.";
inline constexpr const char* kMsgCannotPrepareEmptyWave =
    "Sorry, couldn't prepare empty wave file.\n\nError: ";
inline constexpr const char* kMsgCannotRecord = "Sorry, couldn't record.\n\nMCI Error: ";
// After kMsgCannotRecord when the part written while recording was kept.
inline constexpr const char* kMsgRecordingPartKept =
    "\n\nThe recording is kept as far as it could be written while it ran.";
inline constexpr const char* kMsgCannotDelete =
    "Sorry, couldn't delete the selected segment.\n\nMCI Error: ";
// A recording that ended by itself (the sound server went away); what was
// recorded until then is in the document.
inline constexpr const char* kMsgRecordingBrokeOff =
    "The recording stopped because the sound server went away.\n\nWhat was recorded until then is kept.";
// An edit of the selection, Paste or Trim Silence failed; the conversion
// result's text follows.
inline constexpr const char* kMsgCannotEdit = "Sorry, couldn't edit the sound.\n\nError: ";
// Paste found no sound it could put into the document's coding.
inline constexpr const char* kMsgNothingToPaste =
    "Sorry, the Clipboard holds no sound that can be pasted here.";
