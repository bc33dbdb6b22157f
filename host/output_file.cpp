#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli_errors.h"
#include "interrupt_cleanup.h"

namespace {

std::string systemError() { return std::strerror(errno); }

// rename() that fails with EEXIST instead of replacing. Falls back to a hard
// link on file systems without RENAME_NOREPLACE.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP) return false;
    // No hard links either (e.g. FAT): check, then rename.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string replaceHint(std::size_t files) {
    return files == 1 ? " (add --force to replace it)" : " (add --force to replace them)";
}

void checkCanWrite(const std::string& path, bool replace) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        struct stat link {};
        // A dangling symbolic link is still a name in use.
        if (::lstat(path.c_str(), &link) == 0 && !replace) throw CommandError(path + " exists" + replaceHint());
        return;
    }
    if (S_ISDIR(status.st_mode)) throw CommandError(path + " is a folder");
    if (!S_ISREG(status.st_mode)) throw CommandError(path + " exists and is not a regular file; marvex only replaces files");
    if (!replace) throw CommandError(path + " exists" + replaceHint());
}

PartialFile::PartialFile(std::string target, bool replaceExisting)
    : path(std::move(target)), temporary(path + ".partial"), replace(replaceExisting) {
    checkCanWrite(path, replace);
    fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            throw CommandError("cannot write " + path + ": " + temporary +
                               " exists (another marvex writing it? if not, remove it)");
        throw CommandError("cannot create " + temporary + ": " + systemError());
    }
    try {
        interruptHandle = removeOnInterrupt(temporary);
    } catch (...) {
        discard();
        throw;
    }
}

PartialFile::~PartialFile() {
    if (!committed) discard();
}

void PartialFile::discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    ::unlink(temporary.c_str());
    forgetOnInterrupt(interruptHandle);
    interruptHandle = -1;
}

void PartialFile::write(const void* data, std::size_t bytes) {
    const auto* next = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(fd, next, bytes);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw CommandError("cannot write " + path + ": " + systemError());
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
}

void PartialFile::commit() {
    if (committed) return;
    if (::close(fd) != 0) {
        fd = -1;
        const std::string why = systemError();
        discard();
        throw CommandError("cannot write " + path + ": " + why);
    }
    fd = -1;
    const bool moved = replace ? std::rename(temporary.c_str(), path.c_str()) == 0
                               : moveWithoutReplacing(temporary, path);
    if (!moved) {
        const int error = errno;
        discard();
        if (error == EEXIST) throw CommandError(path + " appeared while marvex was writing it; kept it" + replaceHint());
        throw CommandError("cannot write " + path + ": " + std::strerror(error));
    }
    committed = true;
    forgetOnInterrupt(interruptHandle);
    interruptHandle = -1;
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool replace) {
    PartialFile file(path, replace);
    file.write(bytes.data(), bytes.size());
    file.commit();
}
