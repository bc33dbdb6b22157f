/*
 * Names the function holding an address by reading the ELF file directly: functionContaining opens
 * and measures the file, then search reads the ELF header, the section header table, and each
 * SHT_SYMTAB section with the string table it links to. Every read goes through readAt, which
 * checks the range against the measured size, and readTable also caps a table's size. The first
 * STT_FUNC symbol whose range holds the address gives the name, taken only if it ends inside its
 * string table.
 */
#include "elf_symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Symbol and string tables larger than this are not believed.
constexpr std::uint64_t kMaxTableBytes = 256u << 20;

// Reads `size` bytes at `offset`, which must lie inside a file of `fileSize`
// bytes; false when they do not or the read comes up short (the file may have
// changed since it was measured).
bool readAt(int fd, std::uint64_t fileSize, std::uint64_t offset, std::uint64_t size, void* out) {
    // Written as a subtraction so offset + size cannot wrap: fileSize 100, offset 90, size 20
    // gives 20 > 10, so false.
    if (offset > fileSize || size > fileSize - offset) return false;
    auto* to = static_cast<char*>(out);
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool readTable(int fd, std::uint64_t fileSize, const Elf64_Shdr& section, std::vector<char>& out) {
    // Checked before the resize, so a corrupted sh_size cannot demand a huge allocation.
    if (section.sh_size > kMaxTableBytes) return false;
    out.resize(section.sh_size);
    return readAt(fd, fileSize, section.sh_offset, section.sh_size, out.data());
}

std::string search(int fd, std::uint64_t fileSize, std::uint64_t address) {
    Elf64_Ehdr header{};
    if (!readAt(fd, fileSize, 0, sizeof header, &header)) return {};
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return {};
    // The entry size must match Elf64_Shdr so the table can be read straight into an array of
    // them.
    if (header.e_shoff == 0 || header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr)) return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    // e_shnum is widened to 64 bits before the multiply.
    if (!readAt(fd, fileSize, header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr), sections.data()))
        return {};
    std::vector<char> symbolBytes, strings;
    for (const Elf64_Shdr& table : sections) {
        // sh_link must name a section that exists before it is used as an index.
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
        const Elf64_Shdr& names = sections[table.sh_link];
        if (names.sh_type != SHT_STRTAB) continue;
        if (!readTable(fd, fileSize, table, symbolBytes) || !readTable(fd, fileSize, names, strings)) continue;
        // Trailing bytes short of a whole symbol are ignored.
        const std::size_t count = symbolBytes.size() / sizeof(Elf64_Sym);
        for (std::size_t i = 0; i < count; ++i) {
            Elf64_Sym symbol;
            // Copied out because the byte buffer gives no alignment for Elf64_Sym.
            std::memcpy(&symbol, symbolBytes.data() + i * sizeof(Elf64_Sym), sizeof symbol);
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_name >= strings.size()) continue;
            // The subtraction avoids overflowing st_value + st_size, and a zero-size symbol never
            // matches: st_value 0x1000, st_size 0x40 matches 0x1030 (0x30 < 0x40) but not 0x1040.
            if (address < symbol.st_value || address - symbol.st_value >= symbol.st_size) continue;
            // The name must end inside the string table.
            const char* name = strings.data() + symbol.st_name;
            const std::size_t room = strings.size() - symbol.st_name;
            const void* end = std::memchr(name, '\0', room);
            if (!end) continue;
            return std::string(name, static_cast<const char*>(end));
        }
    }
    return {};
}

}  // namespace

std::string functionContaining(const char* path, std::uint64_t address) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    std::string found;
    // Only a non-empty regular file is searched; anything else gives an empty name.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        found = search(fd, static_cast<std::uint64_t>(st.st_size), address);
    close(fd);
    return found;
}
