/*
 * Keeps a module-wide linked list of embedded bitmap tables: each registration appends itself when
 * constructed and unlinks itself when destroyed, and findSkinResource walks the list in
 * registration order, returning the first matching entry.
 */
#include "skin_registry.h"

namespace {
// Constant-initialised, so it is valid before any registration runs.
constinit SkinRegistration* firstTable = nullptr;
}  // namespace

SkinRegistration::SkinRegistration(const char* name, const SkinResource* resources, std::size_t count) noexcept
    : name_(name), resources_(resources), count_(count) {
    // Appended, so lookups follow registration order.
    SkinRegistration** link = &firstTable;
    while (*link) link = &(*link)->next_;
    *link = this;
}

SkinRegistration::~SkinRegistration() {
    // Walking by link address rewrites the head and any next_ alike; a registration not in the
    // list leaves it unchanged.
    for (SkinRegistration** link = &firstTable; *link; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

const SkinResource* SkinRegistration::find(std::uint32_t number) const {
    for (std::size_t i = 0; i < count_; ++i)
        if (resources_[i].number == number) return &resources_[i];
    return nullptr;
}

const SkinResource* findSkinResource(std::uint32_t number) {
    // After masking, 0x10384 and 0x384 find the same entry.
    number &= 0xFFFFu;
    for (const SkinRegistration* t = firstTable; t; t = t->next_)
        if (const SkinResource* r = t->find(number)) return r;
    return nullptr;
}
