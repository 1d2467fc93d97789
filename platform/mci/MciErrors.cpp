/*
 * Turns the engine's numeric result codes into English sentences. One switch holds the texts; the
 * second function copies what the switch yields into the caller's string and takes an empty text
 * to mean that the code has none. A code that gets a case therefore needs a non-empty sentence, or
 * it is reported as unknown.
 */
#include "platform/mci/MciErrors.h"

#include "platform/mci/Mci.h"

// The views point at string literals, so they stay valid for the whole run and nobody has to free
// them.
std::string_view MciErrorText(unsigned long code)
{
    // The parameter is a plain integer, so compilers do not warn about an enumerator without a
    // case; a new code has to be added here by hand.
    switch (code) {
    case MCIERR_UNKNOWN_COMMAND: return "The sound device does not know this command.";
    case MCIERR_UNEXPECTED_WORD: return "The command holds a word that does not belong there.";
    case MCIERR_MISSING_VALUE: return "A word of the command lacks the value that must follow it.";
    case MCIERR_INCOMPLETE: return "The command is incomplete.";
    case MCIERR_BAD_NUMBER: return "A position must be given as a whole number of milliseconds.";
    case MCIERR_BAD_QUOTING:
        return "A quoted file name is not closed, or holds a backslash that is not followed by a "
               "quote or a backslash.";
    case MCIERR_DUPLICATE_FLAG:
        return "The command gives a word twice, or together with a word that excludes it.";
    case MCIERR_UNKNOWN_DEVICE: return "The device type is not known; the only one is waveaudio.";
    case MCIERR_BAD_ALIAS: return "An alias must be one word other than \"all\" and \"waveaudio\".";
    case MCIERR_ALIAS_IN_USE: return "A device is already open under this alias.";
    case MCIERR_NOT_OPEN: return "No device is open under this alias.";
    case MCIERR_ALL_NOT_ALLOWED: return "Only the close command can be given to all devices.";
    case MCIERR_FILE_NOT_FOUND: return "The sound file cannot be found or cannot be read.";
    case MCIERR_UNSUPPORTED_FORMAT:
        return "The file is not a wave file in a format this device can play.";
    case MCIERR_OUT_OF_RANGE: return "The position lies outside the sound.";
    case MCIERR_TIME_FORMAT: return "The only time format is milliseconds.";
    case MCIERR_NO_SOUND_SERVER: return "No sound server can be reached.";
    case MCIERR_CANNOT_PLAY: return "The sound server cannot play this sound.";
    case MCIERR_CANNOT_RECORD:
        return "The sound server cannot record: there may be no recording input.";
    case MCIERR_CANNOT_WRITE: return "The sound file cannot be written.";
    case MCIERR_NO_FILE_NAME: return "The device has no file to save into; give a file name.";
    case MCIERR_OUT_OF_MEMORY: return "There is not enough memory for the sound.";
    default: return {};
    }
}

bool MciGetErrorString(unsigned long code, std::string& text)
{
    // The old content is replaced in both outcomes: 311 gives the "No device is open" text and
    // true, 300 an empty string and false.
    text = MciErrorText(code);
    return !text.empty();
}
