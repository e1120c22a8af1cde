/*
 * Mirrors a model collection's count as a vector of proxy trees and gives scripts indexed access
 * to their root objects. The constructor subscribes to two model events: the one before a change
 * runs the count handler and then shrinks the vector, the one after it runs the update handler.
 * These listeners never grow the vector; that takes a call to Resize. Indexing fails with a script
 * exception until the tree at that index is ready.
 */
#include "script/proxies/as_collection_proxy.h"

#include <string>

#include "datamodel/values/collection.h"
#include "script/generic_wrappers.h"
#include "script/proxies/as_proxy_tree.h"
#include "script/proxies/proxy_registration.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

void GetElementGenericCall(asIScriptGeneric* generic)
{
    auto* proxy = static_cast<CASCollectionProxy*>(generic->GetObject());
    // A reference, not a handle: no reference is added.
    generic->SetReturnAddress(proxy->GetElementObject(generic->GetArgDWord(0)));
}

// With no script running there is no context to hold the error, so the caller then sees only the
// null result.
void RaiseException(const char* text)
{
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text, true);
}

} // namespace

CASCollectionProxy::CASCollectionProxy(CASProxyTree* tree, DataModel::IConstCollection* collection,
                                       int elementBlocks, Core::ICommand* countHandler,
                                       Core::ICommand* updateHandler)
    : CASProxyBase(tree),
      m_collection(collection),
      m_elementBlocks(elementBlocks),
      m_updateHandler(updateHandler),
      m_countHandler(countHandler)
{
    m_kind = kCollectionProxy;
    if (m_collection)
    {
        // This listener calls OnCountChanged, which therefore runs before the items change, not
        // after.
        m_collection->GetCountChangingEvent().AttachListener(&m_countListener);
        m_collection->GetCountChangedEvent().AttachListener(&m_updateListener);
    }
}

void CASCollectionProxy::StopListening()
{
    if (m_collection)
    {
        m_collection->GetCountChangingEvent().RemoveListener(&m_countListener);
        m_collection->GetCountChangedEvent().RemoveListener(&m_updateListener);
        m_collection = nullptr;
    }
}

void CASCollectionProxy::Disconnect()
{
    // Detaching comes first, so no count event can re-enter Resize while the elements are torn
    // down.
    StopListening();
    Resize(0);
}

void CASCollectionProxy::Destroy()
{
    Disconnect();
    // The block is freed without running destructors: give the memory back here.
    std::vector<CASProxyTree*>().swap(m_elements);
}

void CASCollectionProxy::Resize(size_t count)
{
    const size_t previous = m_elements.size();
    // Going from 5 to 3 disconnects and releases indexes 3 and 4. DisconnectAll has to precede
    // Release, because a script handle may keep the tree alive and must then find dead proxies in
    // it.
    for (size_t i = count; i < previous; ++i)
    {
        CASProxyTree* element = m_elements[i];
        m_elements[i] = nullptr;
        element->DisconnectAll();
        element->Release();
    }
    m_elements.resize(count, nullptr);
    // Runs only when growing. A negative block count becomes 0 before the cast, which would
    // otherwise turn it into a huge size.
    for (size_t i = previous; i < count; ++i)
        m_elements[i] = new CASProxyTree(static_cast<size_t>(m_elementBlocks > 0 ? m_elementBlocks : 0));
}

void* CASCollectionProxy::GetElementObject(asUINT index) const
{
    // The index is unsigned, so a script's -1 arrives as 4294967295 and is refused here too.
    if (index >= m_elements.size())
    {
        RaiseException("Index out of bounds");
        return nullptr;
    }
    const CASProxyTree* element = m_elements[index];
    if (!element->IsReady())
    {
        RaiseException("Uninitialized element at Index");
        return nullptr;
    }
    return element->GetRoot();
}

// The handler runs while the old elements still exist. With 5 elements, a count of 3 then drops
// two, while 8 or a negative count changes nothing.
void CASCollectionProxy::OnCountChanged(int count)
{
    if (m_countHandler)
        m_countHandler->Execute();
    if (count >= 0 && static_cast<size_t>(count) < m_elements.size())
        Resize(static_cast<size_t>(count));
}

void CASCollectionProxy::OnItemsUpdated()
{
    if (m_updateHandler)
        m_updateHandler->Execute();
}

bool CASCollectionProxy::Register(asIScriptEngine* engine, const char* className, const char* elementTypeName,
                                  const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kCollectionProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);
    if (elementTypeName && *elementTypeName)
    {
        const std::string element = elementTypeName;
        const std::string declaration = element + "& opIndex(uint)";
        const std::string constDeclaration = "const " + element + "& opIndex(uint)const";
        for (const std::string* text : {&declaration, &constDeclaration})
            RegisterProxyMethod(engine, typeName, text->c_str(), asMETHOD(CASCollectionProxy, GetElementObject),
                                asCALL_THISCALL, asFUNCTION(GetElementGenericCall));
    }
    return true;
}

} // namespace Orrin::AppEngineAngelScript
