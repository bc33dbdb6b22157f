// Writing a command's output without ever destroying what the user did not
// ask to replace: an existing file is only replaced with --force, and the new
// content is written to "<path>.partial" and moved into place only when it is
// complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Throws CommandError when `path` exists and `replace` is false (the message
// says to add --force), or when it exists but is not a regular file (a folder,
// a device: never replaced).
void checkCanWrite(const std::string& path, bool replace);

class PartialFile {
public:
    // Creates "<path>.partial" exclusively (a file of that name made by anyone
    // else is never used) and has it removed if the command is interrupted.
    // Throws CommandError.
    PartialFile(std::string path, bool replace);
    ~PartialFile();  // removes the partial file unless committed
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    int descriptor() const { return fd; }
    const std::string& partialPath() const { return temporary; }
    void write(const void* data, std::size_t bytes);  // throws CommandError
    // Overwrites earlier bytes (a header completed at the end); later writes
    // go on at the end. Throws CommandError.
    void writeAt(std::uint64_t offset, const void* data, std::size_t bytes);
    // Closes the file and moves it to its path. Without `replace`, a file that
    // appeared there in the meantime is kept and this throws CommandError.
    void commit();

private:
    void discard();
    std::string path;
    std::string temporary;
    bool replace;
    int fd = -1;
    int interruptHandle = -1;
    bool committed = false;
};

// The whole content at once, through a PartialFile.
void writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes, bool replace);

// " (add --force to replace it)": the hint every refusal to replace ends with.
std::string replaceHint(std::size_t files = 1);
