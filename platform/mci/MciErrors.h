#pragma once
// The error codes the MCI engine returns (0 is success) and their texts.

#include <string_view>

enum MciErrorCode : unsigned long {
    MCIERR_NONE = 0,
    MCIERR_UNKNOWN_COMMAND = 301,
    MCIERR_UNEXPECTED_WORD,
    MCIERR_MISSING_VALUE,
    MCIERR_INCOMPLETE,
    MCIERR_BAD_NUMBER,
    MCIERR_BAD_QUOTING,
    MCIERR_DUPLICATE_FLAG,
    MCIERR_UNKNOWN_DEVICE,
    MCIERR_BAD_ALIAS,
    MCIERR_ALIAS_IN_USE,
    MCIERR_NOT_OPEN,
    MCIERR_ALL_NOT_ALLOWED,
    MCIERR_FILE_NOT_FOUND,
    MCIERR_UNSUPPORTED_FORMAT,
    MCIERR_OUT_OF_RANGE,
    MCIERR_TIME_FORMAT,
    MCIERR_NO_SOUND_SERVER,
    MCIERR_CANNOT_PLAY,
    MCIERR_CANNOT_RECORD,
    MCIERR_CANNOT_WRITE,
    MCIERR_NO_FILE_NAME,
    MCIERR_OUT_OF_MEMORY,
    MCIERR_LAST = MCIERR_OUT_OF_MEMORY,
};

// The text of a code the engine returns; empty for 0 and unknown codes.
std::string_view MciErrorText(unsigned long code);
