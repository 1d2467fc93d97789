#pragma once
// The owner and permissions a result file gets from the way its caller
// wants it read (see ResultAccess).

#include <optional>
#include <string>

#include "core/Conversions.h"

namespace files {

// Gives `resultFd` the source's owner where allowed (LikeSource) and says
// which permission bits the result gets on commit: the source's, those of
// the file it replaces at `destination` (LikeTarget), or none, so that it
// stays private. False when the source cannot be asked.
bool ChooseResultMode(ResultAccess access, int sourceFd, int resultFd, const std::string& destination,
                      std::optional<unsigned>& mode);

}  // namespace files
