/*
 * Turns the caller's choice of access into the attributes a result is committed with, an empty
 * optional standing for a private file.
 */
#include "core/ResultAccess.h"

#include <sys/stat.h>

namespace files {

std::optional<ResultAttributes> ResultAttributesFor(ResultAccess access, const std::string& destination,
                                                    unsigned sourceMode)
{
    switch (access) {
        // The source's mode counts only when nothing can be found at the destination.
        case ResultAccess::LikeSource: return AttributesForReplacing(destination, sourceMode);
        case ResultAccess::LikeTarget: return AttributesForReplacing(destination);
        case ResultAccess::Private: break;
    }
    return std::nullopt;
}

bool ChooseResultAttributes(ResultAccess access, int sourceFd, const std::string& destination,
                            std::optional<ResultAttributes>& attributes)
{
    struct stat info {};
    if (::fstat(sourceFd, &info) != 0)
        return false;
    attributes = ResultAttributesFor(access, destination, static_cast<unsigned>(info.st_mode & 0777));
    return true;
}

int CommitResult(ReplacementFile& work, const std::optional<ResultAttributes>& attributes)
{
    // Without a mode Commit skips fchmod, so the file keeps the 0600 it was created with.
    return attributes ? work.Commit(*attributes, false) : work.Commit(std::nullopt, false);
}

}  // namespace files
