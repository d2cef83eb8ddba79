#include "Results/core/IdentityIndex.h"

#include <algorithm>

namespace {
char erasedMark;
} // namespace

const void* const IdentityIndex::kErased = &erasedMark;

bool IdentityIndex::insert(const void* key, uint64_t value)
{
    if (!key || key == kErased)
        return false;
    if ((m_used + 1) * 2 > m_slots.size())
        rehash(std::max<size_t>(16, (m_size + 1) * 4));
    const size_t mask = m_slots.size() - 1;
    size_t reuse = npos;
    for (size_t i = hash(key) & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.key == key)
            return false;
        if (s.key == kErased) {
            if (reuse == npos)
                reuse = i;
        } else if (!s.key) {
            if (reuse == npos) {
                reuse = i;
                ++m_used;
            }
            m_slots[reuse] = {key, value};
            ++m_size;
            return true;
        }
    }
}

bool IdentityIndex::erase(const void* key)
{
    const size_t i = slotOf(key);
    if (i == npos)
        return false;
    m_slots[i].key = kErased;
    --m_size;
    return true;
}

void IdentityIndex::clear()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_size = m_used = 0;
}

void IdentityIndex::reserve(size_t count)
{
    if ((count + 1) * 2 > m_slots.size())
        rehash(count * 2 + 2);
}

void IdentityIndex::rehash(size_t atLeast)
{
    size_t capacity = 16;
    while (capacity < atLeast)
        capacity *= 2;
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(capacity, Slot{});
    m_size = m_used = 0;
    const size_t mask = capacity - 1;
    for (const Slot& s : old) {
        if (!s.key || s.key == kErased)
            continue;
        size_t i = hash(s.key) & mask;
        while (m_slots[i].key)
            i = (i + 1) & mask;
        m_slots[i] = s;
        ++m_size;
        ++m_used;
    }
}
