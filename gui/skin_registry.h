// The bitmaps compiled into this module. The build turns each skin folder's
// <number>.bmp files into a table (see marvex_embed_skin in CMakeLists.txt)
// whose registration object adds it here during static initialisation.
// Every plug-in library carries its own tables: this list is module-wide and
// hidden, never shared between plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

struct SkinResource {
    std::uint32_t number;
    const std::uint8_t* data;  // the BMP file's bytes
    std::size_t size;
};

class SkinRegistration {
public:
    SkinRegistration(const char* name, const SkinResource* resources, std::size_t count) noexcept;
    ~SkinRegistration();
    SkinRegistration(const SkinRegistration&) = delete;
    SkinRegistration& operator=(const SkinRegistration&) = delete;

    const char* name() const { return name_; }
    const SkinResource* find(std::uint32_t number) const;

private:
    friend const SkinResource* findSkinResource(std::uint32_t number);
    const char* name_;
    const SkinResource* resources_;
    std::size_t count_;
    SkinRegistration* next_ = nullptr;
};

// The embedded file of a bitmap number (only its low 16 bits count), searched
// in the order the tables registered; null when no table has it. A binary
// that carries several skins must keep their numbers apart.
const SkinResource* findSkinResource(std::uint32_t number);
