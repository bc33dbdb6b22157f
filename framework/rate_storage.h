// Storage made for one sample rate (delay lines, reverb tanks), replaced when
// the host sets another rate while its audio thread may be processing.
//
// The thread that sets the rate makes the new storage (allocation, zeroing:
// never the audio thread's work) and publishes it; each block takes whatever
// is published when it starts and keeps it to its end. The old storage is
// freed once no block can be using it: the publisher waits for a block in
// progress to end, the audio thread never waits. A host calls the processing
// functions of one instance from one thread at a time, as the VST 2.x
// interface requires; the rate may change on any other. New storage may land
// at the address of the old, so whoever needs to tell them apart keeps a
// number in the storage itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

template <typename T>
class RateStorage {
public:
    RateStorage() = default;
    ~RateStorage() { delete current.load(); }
    RateStorage(const RateStorage&) = delete;
    RateStorage& operator=(const RateStorage&) = delete;

    // Rate-setting thread: the blocks that start from now on use fresh (which
    // may be null: then they get nothing). What it replaces is freed here,
    // after any block still using it has ended. Never call from inside a block.
    void publish(std::unique_ptr<T> fresh) {
        T* old = current.exchange(fresh.release());
        // A block that took old has marked itself inside before taking it, so
        // an odd count seen now may be such a block: wait for the count to move.
        const std::uint32_t seen = blocks.load();
        if (seen & 1u)
            while (blocks.load() == seen) std::this_thread::yield();
        delete old;
    }

    // Audio thread: what a block uses, from its start to its end.
    class Block {
    public:
        explicit Block(RateStorage& s) noexcept : storage(s) {
            storage.blocks.fetch_add(1);  // odd: inside
            object = storage.current.load();
        }
        ~Block() { storage.blocks.fetch_add(1, std::memory_order_release); }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        T* get() const noexcept { return object; }

    private:
        RateStorage& storage;
        T* object;
    };

private:
    std::atomic<T*> current{nullptr};
    std::atomic<std::uint32_t> blocks{0};
};
