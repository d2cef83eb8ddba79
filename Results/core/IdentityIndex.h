// A hash index from entry identity (its address) to a number, for the million-entry selections
// and subtree unions of the result page: open addressing with linear probing in one flat table,
// so a look-up costs one probe into memory instead of a walk through a chain of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IdentityIndex {
public:
    // False (and nothing changed) when the key is already present. Null keys are not stored.
    bool insert(const void* key, uint64_t value);
    const uint64_t* find(const void* key) const
    {
        const size_t i = slotOf(key);
        return i == npos ? nullptr : &m_slots[i].value;
    }
    uint64_t* find(const void* key)
    {
        const size_t i = slotOf(key);
        return i == npos ? nullptr : &m_slots[i].value;
    }
    bool contains(const void* key) const { return find(key) != nullptr; }
    // Asks the processor to load the key's slot early; loops over many keys call it a few keys
    // ahead, so the random reads of the table overlap instead of waiting one by one.
    void prefetch(const void* key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash(key) & (m_slots.size() - 1)]);
    }
    bool erase(const void* key);
    // Empties the index and keeps its table for the next fill.
    void clear();
    void reserve(size_t count);
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The spread of an address over all 64 bits: heap addresses share their low and high bits.
    static size_t hash(const void* key)
    {
        uint64_t x = reinterpret_cast<uintptr_t>(key);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return static_cast<size_t>(x);
    }

private:
    struct Slot {
        const void* key = nullptr; // nullptr: never used; kErased: erased
        uint64_t value = 0;
    };
    static constexpr size_t npos = static_cast<size_t>(-1);
    static const void* const kErased;
    void rehash(size_t capacity);
    // The slot holding key, or npos.
    size_t slotOf(const void* key) const
    {
        if (m_slots.empty() || !key)
            return npos;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            if (m_slots[i].key == key)
                return i;
            if (!m_slots[i].key)
                return npos;
        }
    }

    std::vector<Slot> m_slots; // size a power of two, or empty
    size_t m_size = 0;         // live keys
    size_t m_used = 0;         // live and erased slots; kept at most half the table
};
