// Names the function around an address of a loaded object from the object
// file's own symbol table: plug-ins hide their internals from the dynamic
// symbol table, so dladdr alone would name the nearest exported entry instead.
#pragma once

#include <cstdint>
#include <string>

// The (mangled) name of the function symbol in the ELF file at `path` whose
// range holds `address` (relative to the object's load base); empty when
// there is none or the file is not a well-formed 64-bit ELF file. Every
// offset and size read from the file is checked against the file before use,
// so a truncated or corrupted file gives an empty name, never a crash.
std::string functionContaining(const char* path, std::uint64_t address);
