// What the program does the same way on every POSIX system, shared by the host and by the
// system held in memory (which stands for a POSIX system in tests and fuzzers): which refusals
// of the opening are asked again for reading only, the failure number of the opening's errno,
// the file types that cannot be the result file, and the full path of a name.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "textio/failure.h"

namespace realbits::os::posix {

// Writing refused: the opening is asked again for reading only.
inline bool isAccessRefusal(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The failure number of an opening that the system refused with `error`.
inline int openFailureNumber(int error) {
    using namespace textio::failure;
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return kFileNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return kPermissionDenied;
        case ENXIO:
        case ENODEV:
            return kNoSuchDevice;
        case ENAMETOOLONG:
        case EINVAL:
            return kFileNameError;
        default:  // EMFILE, ENFILE and every other refusal
            return kOpenFailure;
    }
}

// The failure number of a file that opened but cannot be the result file, by its type (st_mode);
// 0 when it can be. A block device holds a file system or a disk's partitions, which the reports
// would overwrite from its start: it is refused as the system refuses a file. Character devices
// (/dev/null, a terminal) and FIFOs take the records as they come.
inline int openedFileFailure(unsigned mode) {
    return S_ISBLK(mode) ? textio::failure::kOpenFailure : 0;
}

// The name itself when it is absolute, otherwise the directory (without a trailing slash, the
// root directory "/" aside), "/" and the name.
inline std::string fullPath(std::string_view directory, std::string_view name) {
    if (!name.empty() && name.front() == '/') return std::string(name);
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace realbits::os::posix
