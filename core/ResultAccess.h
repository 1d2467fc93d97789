#pragma once
// The owner and permissions a result file gets from the way its caller
// wants it read (see ResultAccess).

#include <optional>
#include <string>

#include "core/Conversions.h"
#include "core/ReplacementFile.h"

namespace files {

// The attributes a result at `destination` gets for `access` and a source
// of permissions `sourceMode`; none for a private one.
std::optional<ResultAttributes> ResultAttributesFor(ResultAccess access, const std::string& destination,
                                                    unsigned sourceMode);
// The same for the source open at `sourceFd`; false when it cannot be asked.
bool ChooseResultAttributes(ResultAccess access, int sourceFd, const std::string& destination,
                            std::optional<ResultAttributes>& attributes);
// Commits `work` with `attributes` (none: it stays private), not flushed.
int CommitResult(ReplacementFile& work, const std::optional<ResultAttributes>& attributes);

}  // namespace files
