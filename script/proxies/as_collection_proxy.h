// The script proxy of model collections. Each item of the collection is an
// element with a proxy tree of its own, so a script handle to an element's
// object keeps that element alive (dead) after it left the collection. The
// application script engine builds the elements' objects in their trees;
// until it has, an element reads as "Uninitialized element at Index".
//
// The proxy follows the collection's count: before the items change it tells
// the engine and drops the elements above the new count; once the items are
// rebuilt it tells the engine again, which fills the new elements.
//
// Generated collection classes reach their elements through
// "E& opIndex(uint)" and "const E& opIndex(uint)const", E being the class
// of the items.
#pragma once

#include <vector>

#include "core/command.h"
#include "core/events/notify.h"
#include "script/proxies/as_proxy_base.h"

namespace Orrin::DataModel {
class IConstCollection;
} // namespace Orrin::DataModel

namespace Orrin::AppEngineAngelScript {

class CASCollectionProxy : public CASProxyBase
{
public:
    // Listens to the collection's count-changing and count-changed events at
    // once; the handlers (not owned) are the engine's, run before this proxy
    // drops elements and after the items were rebuilt.
    CASCollectionProxy(CASProxyTree* tree, DataModel::IConstCollection* collection, int elementBlocks,
                       Core::ICommand* countHandler, Core::ICommand* updateHandler);

    // Stops listening and drops every element: a dead collection reads as empty.
    void Disconnect() override;
    void Destroy() override;

    DataModel::IConstCollection* GetCollection() const { return m_collection; }
    size_t GetCount() const { return m_elements.size(); }
    // The tree of the element at an index below the count.
    CASProxyTree* GetElement(size_t index) const { return m_elements[index]; }
    // Elements from n on are disconnected and released; new ones get empty
    // trees, not ready.
    void Resize(size_t count);

    // The element's root object: "Index out of bounds" at or above the count,
    // "Uninitialized element at Index" before the engine filled it; null then.
    void* GetElementObject(AngelScript::asUINT index) const;

    // `Object` on the type `className` (own type when null) plus, when the
    // element type is not empty, the two index operators returning it. A
    // collection class gets no cast of its own.
    static bool Register(AngelScript::asIScriptEngine* engine, const char* className, const char* elementTypeName,
                         const char* nameSpace);

private:
    using CCountListener = Core::TArgCommandListener<Core::TArgCommand<CASCollectionProxy, int>, int>;
    using CUpdateListener = Core::TCommandListener<Core::TCommand<CASCollectionProxy>>;

    void OnCountChanged(int count);
    void OnItemsUpdated();
    void StopListening();

    DataModel::IConstCollection* m_collection; // null once disconnected
    int m_elementBlocks;
    std::vector<CASProxyTree*> m_elements; // one reference each
    Core::ICommand* m_updateHandler;       // not owned
    Core::ICommand* m_countHandler;        // not owned
    CCountListener m_countListener{&CASCollectionProxy::OnCountChanged, this};
    CUpdateListener m_updateListener{&CASCollectionProxy::OnItemsUpdated, this};
};

} // namespace Orrin::AppEngineAngelScript
