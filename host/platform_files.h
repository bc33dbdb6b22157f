// The file operations marvex's output needs, on UTF-8 file names: POSIX calls
// on Linux, the wide-character Windows calls on Windows. Files are C runtime
// descriptors on both. Failures return false (or -1) with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class PathKind { Missing, DanglingLink, Regular, Folder, Other };

// What is at `path`; for Missing, `why` (when given) gets the system's reason.
PathKind pathKind(const std::string& path, std::string* why = nullptr);

// True when both paths name the same existing file.
bool sameExistingFile(const std::string& a, const std::string& b);

// Creates the file for reading and writing, failing when the name is taken
// (then `exists` is set). Returns the descriptor, or -1.
int createNewFile(const std::string& path, bool& exists, std::string& why);
bool writeToFile(int fd, const void* data, std::size_t bytes, std::string& why);
// Writes at an offset, then goes on at the end of the file.
bool writeToFileAt(int fd, std::uint64_t offset, const void* data, std::size_t bytes, std::string& why);
bool closeFile(int fd, std::string& why);
void removeFile(const std::string& path);

// Moves a file to its final name. Without `replace` an existing file there is
// kept and the move fails with `exists` set.
bool moveFile(const std::string& from, const std::string& to, bool replace, bool& exists, std::string& why);
