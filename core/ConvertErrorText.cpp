/*
 * Maps a conversion's result code to a fixed English message with a single switch. The returned
 * pointer refers to a string literal, so it stays valid for the whole run and must not be freed.
 */
#include "core/ConvertErrorTexts.h"
#include "core/Conversions.h"

const char* GetConvertErrorText(int code) {
    switch (code) {
        case CONV_OK: return convtext::kNoError;
        case CONV_NO_SOURCE: return convtext::kNoSource;
        case CONV_NO_MEMORY: return convtext::kNoMemory;
        case CONV_FILE_IO: return convtext::kFileIo;
        case CONV_SOURCE_MISSING: return convtext::kSourceMissing;
        case CONV_READ_FAILED: return convtext::kReadFailed;
        case CONV_WRITE_FAILED: return convtext::kWriteFailed;
        case CONV_BAD_SOURCE_FORMAT: return convtext::kBadSourceFormat;
        case CONV_BAD_TARGET_FORMAT: return convtext::kBadTargetFormat;
        case CONV_BAD_SOURCE_TYPE: return convtext::kBadSourceType;
        case CONV_BAD_TARGET_TYPE: return convtext::kBadTargetType;
        case CONV_SAME_FORMAT: return convtext::kSameFormat;
        // A code without a case, such as 2 or -1, still yields text, so the result is never null.
        default: return convtext::kUndefined;
    }
}
