/*
 * Builds and tears down a linked chain of watchers over the metadata of an object's info. Build
 * takes the names one by one, connects the listeners to each item's event and calls itself for the
 * item's own info. The caller owns the returned head, and each link owns the next, so destroying
 * the head takes down the whole chain.
 */
#include "skin/metadata_helper_callback.h"

#include "core/serialization/value_serializable.h"

namespace Orrin::AppEngine {

MetadataHelperCallback* MetadataHelperCallback::Build(const DataModel::IConstObjectInfo& info,
                                                      Core::INotify* persistentListener,
                                                      Core::INotify* notifiedListener, bool notify,
                                                      System::IThreadInvoker* invoker)
{
    const Runtime::INamedObjectsFactory* metadata = info.GetObjectsFactory();
    if (!metadata)
        return nullptr;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(metadata->CreateNamesIterator());
    if (!names)
        return nullptr;

    MetadataHelperCallback* head = nullptr;
    MetadataHelperCallback* last = nullptr;
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        // Only items saved with the state are state.
        auto* probe = Runtime::CreateNamedObject<Serialization::IValueSerializable>(*metadata, name);
        if (!probe)
            continue;
        // The probe only answers whether the item offers the interface, so it is given back at
        // once.
        Runtime::ReleaseNamedObject(*metadata, probe);

        // The constructor is private, which std::make_unique could not reach.
        std::unique_ptr<MetadataHelperCallback> watcher(new MetadataHelperCallback);
        watcher->m_itemEvents.reset(static_cast<Core::IValueChangedEventProvider*>(metadata->CreateObject(
            name, Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>(), invoker)));
        if (watcher->m_itemEvents)
        {
            Core::IEventProvider& event = watcher->m_itemEvents->GetValueChangedEvent();
            watcher->m_persistentConnection =
                std::make_unique<CoreUtilities::CCallbackHelper>(&event, persistentListener);
            if (notify)
                watcher->m_notifiedConnection =
                    std::make_unique<CoreUtilities::CCallbackHelper>(&event, notifiedListener);
        }
        // Tried even when the item has no event of its own, since its nested metadata may still
        // have some.
        if (auto* itemInfo = Runtime::CreateNamedObject<DataModel::IConstObjectInfo>(*metadata, name))
        {
            watcher->m_nested.reset(Build(*itemInfo, persistentListener, notifiedListener, notify, invoker));
            Runtime::ReleaseNamedObject(*metadata, itemInfo);
        }
        // Neither an event nor a nested chain: the unique_ptr frees the link, and the chain closes
        // over the gap.
        if (watcher->IsEmpty())
            continue;
        MetadataHelperCallback* link = watcher.release();
        if (last)
            last->m_next.reset(link);
        else
            head = link;
        last = link;
    }
    return head;
}

MetadataHelperCallback::~MetadataHelperCallback()
{
    m_notifiedConnection.reset();
    m_persistentConnection.reset();
    m_itemEvents.reset();
    m_nested.reset();
    // Runs the next link's destructor inside this one, so the teardown goes one call deeper per
    // item.
    m_next.reset();
}

} // namespace Orrin::AppEngine
