// Whether an object still exists, for code that called out of it. The host may
// close the editor, or the whole effect, from inside any callback the editor
// makes (automate, begin/end edit, idle), so every handler takes a token of the
// object it works on before such a call and, when the token has gone dead
// afterwards, returns at once without touching that object again.
#pragma once

#include <memory>
#include <utility>

class LifeToken {
public:
    LifeToken() = default;
    bool alive() const { return flag && *flag; }
    explicit operator bool() const { return alive(); }

private:
    friend class Lifetime;
    explicit LifeToken(std::shared_ptr<const bool> f) : flag(std::move(f)) {}
    std::shared_ptr<const bool> flag;
};

// Held by the object as a member; its tokens go dead when it ends.
class Lifetime {
public:
    Lifetime() : flag(std::make_shared<bool>(true)) {}
    ~Lifetime() { *flag = false; }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    LifeToken token() const { return LifeToken(flag); }

private:
    std::shared_ptr<bool> flag;
};
