/*
 * Implements the file operations on Linux with POSIX calls and turns errno into a text reason for
 * each failure. Writes loop until every byte is written, retrying on EINTR. A move without
 * replacement tries renameat2 with RENAME_NOREPLACE first, then a hard link, then a check followed
 * by rename, depending on what the file system supports.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform_files.h"

namespace {

std::string systemError() { return std::strerror(errno); }

// rename() that fails with EEXIST instead of replacing. Falls back to a hard
// link on file systems without RENAME_NOREPLACE.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Any other error, such as EEXIST, is final. EINVAL or ENOSYS mean the flag or call is
    // unsupported, so the other ways are tried.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link fails with EEXIST when the target exists, which keeps the no-replace rule. The source
    // name is then removed, leaving the file only under its new name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP) return false;
    // No hard links either (e.g. FAT): check, then rename.
    struct stat existing {};
    // lstat counts any entry at the target, even a dangling link, as existing. It sets EEXIST so
    // moveFile reports exists.
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

PathKind pathKind(const std::string& path, std::string* why) {
    struct stat status {};
    // stat follows links, so a link to a regular file counts as Regular. Only when stat fails is
    // lstat used to spot a link whose target is missing.
    if (::stat(path.c_str(), &status) != 0) {
        if (why) *why = systemError();
        struct stat link {};
        // A dangling symbolic link is still a name in use.
        return ::lstat(path.c_str(), &link) == 0 ? PathKind::DanglingLink : PathKind::Missing;
    }
    if (S_ISDIR(status.st_mode)) return PathKind::Folder;
    return S_ISREG(status.st_mode) ? PathKind::Regular : PathKind::Other;
}

bool sameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // The same device and inode mean the same file, even when reached through different names or
    // links.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int createNewFile(const std::string& path, bool& exists, std::string& why) {
    // O_EXCL with O_CREAT fails if any entry already has the name, links included. O_CLOEXEC keeps
    // the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    exists = fd < 0 && errno == EEXIST;
    if (fd < 0) why = systemError();
    return fd;
}

bool writeToFile(int fd, const void* data, std::size_t bytes, std::string& why) {
    const auto* next = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(fd, next, bytes);
        // An interrupted call is retried. A short write advances and loops, so 10,000 bytes may go
        // out as 8,192 and then 1,808.
        if (written < 0 && errno == EINTR) continue;
        // A zero return is reported as a failure instead of looping forever.
        if (written <= 0) {
            why = written < 0 ? systemError() : "nothing written";
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeToFileAt(int fd, std::uint64_t offset, const void* data, std::size_t bytes, std::string& why) {
    const auto* next = static_cast<const unsigned char*>(data);
    auto at = static_cast<off_t>(offset);
    while (bytes > 0) {
        // pwrite leaves the descriptor's offset unchanged, so later write calls continue where
        // they stopped.
        const ssize_t written = ::pwrite(fd, next, bytes, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            why = written < 0 ? systemError() : "nothing written";
            return false;
        }
        next += written;
        at += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

bool closeFile(int fd, std::string& why) {
    if (::close(fd) == 0) return true;
    why = systemError();
    return false;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

bool moveFile(const std::string& from, const std::string& to, bool replace, bool& exists, std::string& why) {
    // With replace, rename overwrites an existing target. Without it, the no-replace chain above
    // is used.
    const bool moved = replace ? std::rename(from.c_str(), to.c_str()) == 0 : moveWithoutReplacing(from, to);
    // errno is read right after the failing move, so EEXIST from any no-replace path sets exists.
    exists = !moved && errno == EEXIST;
    if (!moved) why = systemError();
    return moved;
}
