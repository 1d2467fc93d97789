#pragma once
// The names of the edits as Undo and Redo show them in the Edit menu.

inline constexpr const char* kStepDeleteBefore = "Delete Before";
inline constexpr const char* kStepDeleteAfter = "Delete After";
inline constexpr const char* kStepRecord = "Record";
inline constexpr const char* kStepConvert = "Convert";
inline constexpr const char* kStepNormalize = "Normalize";
inline constexpr const char* kStepCut = "Cut";
inline constexpr const char* kStepPaste = "Paste";
inline constexpr const char* kStepDelete = "Delete";
inline constexpr const char* kStepTrimToSelection = "Trim to Selection";
inline constexpr const char* kStepSilence = "Silence";
inline constexpr const char* kStepFadeIn = "Fade In";
inline constexpr const char* kStepFadeOut = "Fade Out";
inline constexpr const char* kStepTrimSilence = "Trim Silence";
