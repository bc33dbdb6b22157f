/*
 * Windows versions of the file primitives: UTF-8 paths are widened for the Win32 calls, and errors
 * come back as text in the caller's string, from the system message for Win32 codes and from
 * strerror for CRT calls. Files are created through CreateFileW and then handed to the CRT as
 * descriptors, so writing, seeking and closing go through _write, _lseeki64 and _close on that
 * descriptor. Path checks open files with full sharing, so they never lock out other holders.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform_files.h"
#include "platform_windows.h"

namespace {

// Reads errno, so it has to be called straight after the failing CRT call, before anything else
// can overwrite it.
std::string crtError() { return std::strerror(errno); }

// Attributes and identity of an existing file or folder, opened without
// locking anyone out.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and only attribute access
    // is asked for. Without FILE_FLAG_OPEN_REPARSE_POINT a link is followed, so this fails when
    // the link's target cannot be opened.
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    // The handle is closed whether or not the query succeeded; the result comes only from
    // GetFileInformationByHandle.
    CloseHandle(file);
    return ok;
}

}  // namespace

PathKind pathKind(const std::string& path, std::string* why) {
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // why is optional, and the message is taken before any other call can change the last
        // error.
        if (why) *why = systemMessage(code);
        return PathKind::Missing;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: in use as a name, whether or not its target is there.
        BY_HANDLE_FILE_INFORMATION info{};
        // The link's own attributes were readable but its target cannot be opened, so the name is
        // taken yet reported as a dangling link rather than missing.
        if (!fileIdentity(path, info)) return PathKind::DanglingLink;
    }
    return PathKind::Regular;
}

bool sameExistingFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // A path that cannot be opened is never the same file, even when both fail.
    if (!fileIdentity(a, ia) || !fileIdentity(b, ib)) return false;
    // Volume serial plus the 64-bit file index identify a file, so two spellings of one path, or
    // two hard links to one file, compare equal.
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

int createNewFile(const std::string& path, bool& exists, std::string& why) {
    // Shared for deletion, so that Ctrl-C can remove it while it is open.
    HANDLE file = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // CREATE_NEW fails with one of these codes when the name is taken; exists lets the caller
        // tell that apart from other failures.
        exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        why = systemMessage(code);
        return -1;
    }
    // From here the descriptor owns the handle, and _close on fd closes it.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
        why = crtError();
        CloseHandle(file);
        // Without a descriptor the caller could neither use nor remove the fresh file, so it is
        // deleted here.
        DeleteFileW(wideFromUtf8(path).c_str());
    }
    return fd;
}

bool writeToFile(int fd, const void* data, std::size_t bytes, std::string& why) {
    const auto* next = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        // _write takes an unsigned count and returns int, so at most 1 << 30 bytes go per call:
        // 2.5 GiB is written as 1 GiB, 1 GiB and 0.5 GiB, each of which may be split further by
        // short writes.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes, 1u << 30));
        const int written = _write(fd, next, chunk);
        if (written <= 0) {
            // A write of zero bytes would loop forever, so it is treated as a failure.
            why = written < 0 ? crtError() : "nothing written";
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeToFileAt(int fd, std::uint64_t offset, const void* data, std::size_t bytes, std::string& why) {
    if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) {
        why = crtError();
        return false;
    }
    const bool written = writeToFile(fd, data, bytes, why);
    // Seeking back to the end keeps later writeToFile calls appending. A failed seek is reported
    // only when the write succeeded, so otherwise why keeps the write's own error.
    if (_lseeki64(fd, 0, SEEK_END) < 0 && written) {
        why = crtError();
        return false;
    }
    return written;
}

bool closeFile(int fd, std::string& why) {
    if (_close(fd) == 0) return true;
    why = crtError();
    return false;
}

// The result is ignored; callers get no report of a file that could not be deleted.
void removeFile(const std::string& path) { DeleteFileW(wideFromUtf8(path).c_str()); }

bool moveFile(const std::string& from, const std::string& to, bool replace, bool& exists, std::string& why) {
    // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a taken name.
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (MoveFileExW(wideFromUtf8(from).c_str(), wideFromUtf8(to).c_str(), flags)) return true;
    const DWORD code = GetLastError();
    // As in createNewFile, exists marks a taken target name apart from other failures.
    exists = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
    why = systemMessage(code);
    return false;
}
