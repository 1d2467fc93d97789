#include "core/ResultAccess.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/ReplacementFile.h"

namespace files {

bool ChooseResultMode(ResultAccess access, int sourceFd, int resultFd, const std::string& destination,
                      std::optional<unsigned>& mode)
{
    mode.reset();
    if (access == ResultAccess::LikeSource) {
        struct stat info {};
        if (::fstat(sourceFd, &info) != 0)
            return false;
        if (::fchown(resultFd, info.st_uid, info.st_gid) != 0) {
            // Only root may give a file away; the result then stays ours.
        }
        mode = static_cast<unsigned>(info.st_mode & 0777);
    } else if (access == ResultAccess::LikeTarget) {
        mode = ModeForReplacing(destination);
    }
    return true;
}

}  // namespace files
