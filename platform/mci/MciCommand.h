#pragma once
// Parsing of MCI command strings: verb, device (alias, "waveaudio" or
// "all"), then the verb's flags in any order. Words are matched without
// regard to letter case; every word the verb does not accept is an error.
// A file name is one quoted argument ("..." with \" and \\ inside) or a
// single unquoted word.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class MciVerb { Open, Close, Play, Pause, Resume, Stop, Seek, Status, Set, Capability,
                     Record, Delete, Save };

enum class MciTarget { Alias, DeviceType, All };
enum class MciStatusItem { Mode, Position, Length, Ready };
enum class MciCapability { CanPlay, CanRecord, CanSave };
enum class MciSeekTo { Position, Start, End };

struct MciCommand {
    MciVerb verb = MciVerb::Open;
    MciTarget target = MciTarget::Alias;
    std::string name;             // the alias (for open: the alias after "alias")
    std::optional<std::string> path;  // open: the file; save: the target file
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    MciSeekTo seekTo = MciSeekTo::Position;
    MciStatusItem item = MciStatusItem::Mode;
    MciCapability capability = MciCapability::CanPlay;
    bool notify = false;
    bool wait = false;
    bool overwrite = false;       // record: over the sound (else inserted)
};

// 0 and the command, or an error code of MciErrors.h.
unsigned long ParseMciCommand(std::string_view text, MciCommand& out);
