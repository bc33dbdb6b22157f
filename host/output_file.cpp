/*
 * Writes command output through a temporary "<path>.partial" file. That file is created
 * exclusively, registered for removal on interrupt, and moved onto the target only after a
 * successful close. checkCanWrite decides up front whether the target may be written, and commit
 * closes and moves. discard runs on failure, and from the destructor before a commit; it closes,
 * removes the partial file and releases the interrupt handle. writeWholeFile runs this whole
 * sequence for a buffer already in memory.
 */
#include "output_file.h"

#include "cli_errors.h"
#include "interrupt_cleanup.h"
#include "platform_files.h"

std::string replaceHint(std::size_t files) {
    // replaceHint(2) gives " (add --force to replace them)".
    return files == 1 ? " (add --force to replace it)" : " (add --force to replace them)";
}

void checkCanWrite(const std::string& path, bool replace) {
    switch (pathKind(path)) {
        case PathKind::Missing: return;
        case PathKind::Folder: throw CommandError(path + " is a folder");
        case PathKind::Other: throw CommandError(path + " exists and is not a regular file; marvex only replaces files");
        // A link pointing nowhere is refused like an existing file, because writing there would
        // replace the link.
        case PathKind::DanglingLink:  // still a name in use
        case PathKind::Regular:
            if (!replace) throw CommandError(path + " exists" + replaceHint());
            return;
    }
}

PartialFile::PartialFile(std::string target, bool replaceExisting)
    : path(std::move(target)), temporary(path + ".partial"), replace(replaceExisting) {
    checkCanWrite(path, replace);
    bool exists = false;
    std::string why;
    // Exclusive creation means a partial file left by another run is reported, never reused.
    fd = createNewFile(temporary, exists, why);
    if (fd < 0) {
        if (exists)
            throw CommandError("cannot write " + path + ": " + temporary +
                               " exists (another marvex writing it? if not, remove it)");
        throw CommandError("cannot create " + temporary + ": " + why);
    }
    // If no interrupt slot is free, the new file is closed and removed before the error is
    // rethrown. The destructor does not run when the constructor throws.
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
    std::string ignored;
    // discard may run more than once. fd and the handle are reset to -1, which this check skips
    // and forgetOnInterrupt ignores.
    if (fd >= 0) closeFile(fd, ignored);
    fd = -1;
    removeFile(temporary);
    forgetOnInterrupt(interruptHandle);
    interruptHandle = -1;
}

void PartialFile::write(const void* data, std::size_t bytes) {
    std::string why;
    if (!writeToFile(fd, data, bytes, why)) throw CommandError("cannot write " + path + ": " + why);
}

void PartialFile::writeAt(std::uint64_t offset, const void* data, std::size_t bytes) {
    std::string why;
    if (!writeToFileAt(fd, offset, data, bytes, why)) throw CommandError("cannot write " + path + ": " + why);
}

void PartialFile::commit() {
    if (committed) return;
    std::string why;
    // fd is cleared even when close fails, so discard does not close it a second time.
    const bool closed = closeFile(fd, why);
    fd = -1;
    if (!closed) {
        discard();
        throw CommandError("cannot write " + path + ": " + why);
    }
    bool exists = false;
    // Without replace the move refuses an existing target. A file created there after
    // checkCanWrite is kept, and the partial file is discarded.
    if (!moveFile(temporary, path, replace, exists, why)) {
        discard();
        if (exists) throw CommandError(path + " appeared while marvex was writing it; kept it" + replaceHint());
        throw CommandError("cannot write " + path + ": " + why);
    }
    // Once committed, the destructor leaves the moved file alone and an interrupt no longer
    // removes anything.
    committed = true;
    forgetOnInterrupt(interruptHandle);
    interruptHandle = -1;
}

void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool replace) {
    PartialFile file(path, replace);
    file.write(bytes.data(), bytes.size());
    file.commit();
}
