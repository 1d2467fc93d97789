#pragma once
// The names of the edits as Undo and Redo show them in the Edit menu.

inline constexpr const char* kStepDeleteBefore = "Delete Before";
inline constexpr const char* kStepDeleteAfter = "Delete After";
inline constexpr const char* kStepRecord = "Record";
inline constexpr const char* kStepConvert = "Convert";
inline constexpr const char* kStepNormalize = "Normalize";
