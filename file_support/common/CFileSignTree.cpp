#include "file_support/common/CFileSignTree.h"

#include <vector>

CFileSignTree::CFileSignTree() : Root(new SignTreeNode) {}

CFileSignTree::~CFileSignTree() { Release(); }

bool CFileSignTree::AddSignature(const SignatureData& signature, int32_t index)
{
    return AddSignature(signature.Signature, signature.Length, index);
}

bool CFileSignTree::AddSignature(const unsigned char* bytes, int32_t length, int32_t index)
{
    if (length < 1 || length > 255)
        return false;
    if (!Root)
        Root = new SignTreeNode;
    SignTreeNode* node = Root;
    for (int32_t i = 0; i + 1 < length; ++i) {
        SignTreeNode*& next = node->Child[bytes[i]];
        if (!next)
            next = new SignTreeNode;
        node = next;
    }
    SignTreeNode*& end = node->Child[bytes[length - 1]];
    if (!end) {
        end = new SignTreeNode;
        end->Index = index;
        return true;
    }
    if (end->Index == -1)
        end->Index = index;
    return end->Index == index;
}

int32_t CFileSignTree::FindSignature(platform::ByteView data) const
{
    const SignTreeNode* node = Root;
    if (!node)
        return -1;
    const uint8_t* bytes = data.data();
    const size_t n = data.size() < kMaxDepth ? data.size() : kMaxDepth;
    for (size_t i = 0; i < n; ++i) {
        const SignTreeNode* next = node->Child[bytes[i]];
        if (!next)
            break;
        node = next;
    }
    return node->Index;
}

void CFileSignTree::Release()
{
    // Iterative, children before their parent, so a deep tree cannot exhaust the stack.
    if (!Root)
        return;
    std::vector<SignTreeNode*> stack{Root};
    std::vector<SignTreeNode*> order;
    while (!stack.empty()) {
        SignTreeNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (SignTreeNode* c : n->Child)
            if (c)
                stack.push_back(c);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        delete *it;
    Root = nullptr;
}
