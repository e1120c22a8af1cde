// CASProxyTree: the shared owner of the proxies of one script object tree
// (the application's objects, or one element of a collection). It holds the
// memory blocks the proxies are built in and one plain reference count for
// all of them: the creator's reference plus one per script handle to any of
// its proxies. The last Release disconnects and destroys every proxy and
// frees every block.
//
// Used on the thread of the skin's scripts only: the count is not atomic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace Orrin::AppEngineAngelScript {

class CASProxyBase;

class CASProxyTree
{
public:
    // Count 1 for the creator; room is reserved for the expected blocks.
    explicit CASProxyTree(size_t expectedBlocks);
    CASProxyTree(const CASProxyTree&) = delete;
    CASProxyTree& operator=(const CASProxyTree&) = delete;

    void AddRef();
    // The Release that leaves 0 destroys and frees the tree.
    void Release();
    int32_t GetRefCount() const { return m_refCount; }

    // Takes over a block allocated with new[]; a proxy is then built at its
    // start, followed by the member handles of a generated class.
    void AddBlock(char* block);
    // Called by every proxy's construction, in order.
    void AddProxy(CASProxyBase* proxy);

    // Disconnects every proxy, in order of construction; the tree and its
    // proxies stay valid memory.
    void DisconnectAll();

    // The tree's root script object (not owned).
    void SetRoot(void* root) { m_root = root; }
    void* GetRoot() const { return m_root; }
    // Once set, stays set.
    void SetReady() { m_ready = true; }
    bool IsReady() const { return m_ready; }

private:
    ~CASProxyTree();

    std::list<CASProxyBase*> m_proxies; // not owned one by one: they live in the blocks
    int32_t m_refCount = 1;
    std::vector<char*> m_blocks; // owned, new[]
    void* m_root = nullptr;
    bool m_ready = false;
};

} // namespace Orrin::AppEngineAngelScript
