// A cheap test in front of the signature tree and the header tests of the deep scan: the bytes a
// file of each kept type can begin with (its tree signature, and what a header test declares),
// so that a cluster matching none of them costs one table look-up instead of a tree walk and a
// call of every header test. The test only rules clusters out; whatever passes is looked up in
// full, so it never changes what is found.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ClusterPrefixFilter {
public:
    // Bytes readable after every cluster start; a declared byte must lie inside them.
    static constexpr uint32_t kReadable = 8192;

    // A file may begin with these bytes at this offset from the cluster start: at offset 0 the
    // first two are told apart, elsewhere the first. An empty declaration, or one past the
    // readable bytes, passes every cluster.
    void add(uint32_t offset, const void* bytes, size_t len)
    {
        const auto* b = static_cast<const uint8_t*>(bytes);
        if (len == 0 || offset >= kReadable) {
            m_every = true;
        } else if (offset == 0) {
            m_anyPair = true;
            for (uint32_t second = 0; second < 256; ++second) {
                const uint32_t pair = b[0] | (len >= 2 ? uint32_t(b[1]) : second) << 8;
                m_pairs[pair >> 6] |= uint64_t(1) << (pair & 63);
                if (len >= 2)
                    break;
            }
        } else {
            further(offset).bits[b[0] >> 6] |= uint64_t(1) << (b[0] & 63);
        }
    }
    // The declared test names no bytes: every cluster passes.
    void addEveryCluster() { m_every = true; }
    // Passes what either filter passes.
    void merge(const ClusterPrefixFilter& other)
    {
        m_every = m_every || other.m_every;
        m_anyPair = m_anyPair || other.m_anyPair;
        for (size_t i = 0; i < m_pairs.size(); ++i)
            m_pairs[i] |= other.m_pairs[i];
        for (const ByteSet& o : other.m_further) {
            ByteSet& mine = further(o.offset);
            for (size_t i = 0; i < mine.bits.size(); ++i)
                mine.bits[i] |= o.bits[i];
        }
    }

    // Whether a cluster starting at p (kReadable bytes readable) may be the start of a file.
    bool passes(const uint8_t* p) const
    {
        if (m_every)
            return true;
        const uint32_t pair = p[0] | uint32_t(p[1]) << 8;
        if ((m_pairs[pair >> 6] >> (pair & 63)) & 1)
            return true;
        for (const ByteSet& s : m_further) {
            const uint8_t b = p[s.offset];
            if ((s.bits[b >> 6] >> (b & 63)) & 1)
                return true;
        }
        return false;
    }
    // Nothing declared: no cluster passes.
    bool empty() const { return !m_every && !m_anyPair && m_further.empty(); }

private:
    struct ByteSet {
        uint32_t offset;
        std::array<uint64_t, 4> bits;
    };
    ByteSet& further(uint32_t offset)
    {
        auto it = std::find_if(m_further.begin(), m_further.end(), [&](const ByteSet& s) { return s.offset == offset; });
        return it != m_further.end() ? *it : m_further.emplace_back(ByteSet{offset, {}});
    }
    bool m_every = false;
    bool m_anyPair = false;
    std::array<uint64_t, 1024> m_pairs{}; // first byte | second byte << 8
    std::vector<ByteSet> m_further;        // one per declared offset above 0
};
