/*
 * Supplies the wording that GetConvertErrorText returns, as compile-time pointers to string
 * literals.
 */
#pragma once
// The messages of the conversion result codes, each kept once, here.

namespace convtext {

// Being inline, each constant is one variable shared by every source that includes this header, so
// several may include it without duplicate definitions.
inline constexpr const char* kNoError = "No error.";
inline constexpr const char* kNoSource = "No source file.";
inline constexpr const char* kNoMemory = "Memory allocation error.";
inline constexpr const char* kFileIo = "File I/O error.";
inline constexpr const char* kSourceMissing = "Source file doesn't exist.";
inline constexpr const char* kReadFailed = "Couldn't read source file.";
inline constexpr const char* kWriteFailed = "Couldn't write target file.";
inline constexpr const char* kBadSourceFormat = "Unsupported source format.";
inline constexpr const char* kBadTargetFormat = "Unsupported target format.";
inline constexpr const char* kBadSourceType = "Unsupported source type.";
inline constexpr const char* kBadTargetType = "Unsupported target type.";
inline constexpr const char* kSameFormat = "Converting identical format.";
// The fallback for a number that matches no result code.
inline constexpr const char* kUndefined = "Undefined error.";

}  // namespace convtext
