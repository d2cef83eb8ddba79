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
    const uint64_t* find(const void* key) const;
    uint64_t* find(const void* key);
    bool contains(const void* key) const { return find(key) != nullptr; }
    bool erase(const void* key);
    // Empties the index and keeps its table for the next fill.
    void clear();
    void reserve(size_t count);
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The spread of an address over all 64 bits.
    static size_t hash(const void* key);

private:
    struct Slot {
        const void* key = nullptr; // nullptr: never used; kErased: erased
        uint64_t value = 0;
    };
    static const void* const kErased;
    void rehash(size_t capacity);
    size_t slotOf(const void* key) const; // the slot holding key, or npos

    std::vector<Slot> m_slots; // size a power of two, or empty
    size_t m_size = 0;         // live keys
    size_t m_used = 0;         // live and erased slots; kept at most half the table
};
