/*
 * Carries out the shared lifetime of a tree's proxies: script handles count the tree, and its
 * teardown disconnects all proxies, destroys each one and only then frees the memory under them.
 */
#include "script/proxies/as_proxy_tree.h"

#include "script/proxies/as_proxy_base.h"

namespace Orrin::AppEngineAngelScript {

CASProxyTree::CASProxyTree(size_t expectedBlocks)
{
    m_blocks.reserve(expectedBlocks);
}

CASProxyTree::~CASProxyTree()
{
    // Comes first so that no Destroy runs while a sibling still holds its model object.
    DisconnectAll();
    for (CASProxyBase*& proxy : m_proxies)
    {
        proxy->Destroy();
        proxy = nullptr;
    }
    m_proxies.clear();
    // The proxies have no destructor to run: Destroy was their last call.
    for (char* block : m_blocks)
        delete[] block;
}

void CASProxyTree::AddRef()
{
    ++m_refCount;
}

void CASProxyTree::Release()
{
    if (--m_refCount == 0)
        delete this;
}

void CASProxyTree::AddBlock(char* block)
{
    m_blocks.push_back(block);
}

void CASProxyTree::AddProxy(CASProxyBase* proxy)
{
    m_proxies.push_back(proxy);
}

void CASProxyTree::DisconnectAll()
{
    for (CASProxyBase* proxy : m_proxies)
        proxy->Disconnect();
}

} // namespace Orrin::AppEngineAngelScript
