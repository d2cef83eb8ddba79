// Maps the fixed leading bytes of file formats to the index of the handler that owns them: a
// 256-way byte trie, one level per byte, asked at every cluster start of a deep scan.
#pragma once

#include <cstdint>

#include "file_support/common/CFileSupport.h"
#include "platform/ByteView.h"

struct SignTreeNode {
    SignTreeNode* Child[256] = {};
    int32_t Index = -1; // handler whose signature ends here; -1 for none
};

class CFileSignTree {
public:
    static constexpr int kMaxDepth = 256;

    CFileSignTree();
    ~CFileSignTree();
    CFileSignTree(const CFileSignTree&) = delete;
    CFileSignTree& operator=(const CFileSignTree&) = delete;

    // True when the signature now ends at a node carrying index; false on a conflict with another
    // handler's signature (the tree keeps the first) or a length outside 1..255.
    bool AddSignature(const SignatureData& signature, int32_t index);
    bool AddSignature(const unsigned char* bytes, int32_t length, int32_t index);
    // The index of the deepest node that up to 256 of the bytes reach, or -1. A view shorter than
    // 256 bytes ends the walk at its end.
    int32_t FindSignature(platform::ByteView data) const;
    // Frees every node, the root too.
    void Release();

    SignTreeNode* Root;
};
