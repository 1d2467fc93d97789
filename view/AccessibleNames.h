#pragma once
// The names assistive technologies read for the form's controls.

inline constexpr char kPositionSliderName[] = "Position";
inline constexpr char kPlaybackVolumeName[] = "Playback volume";
inline constexpr char kRecordingVolumeName[] = "Recording volume";
inline constexpr char kPlaybackLevelName[] = "Playback level";
inline constexpr char kRecordingLevelName[] = "Recording level";
// What a volume's number counts, read after it.
inline constexpr char kVolumeUnit[] = "percent";
