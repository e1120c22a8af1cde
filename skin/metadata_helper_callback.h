// One link of the chain through which a skin model watches the saved
// metadata items of a persistent object's info: the item's value-changed
// event, connected to the model's persistent-changed command (and, for
// objects made persistent with notification, its notified-changed command),
// the chain of the item's own metadata, and the next item's link.
#pragma once

#include <memory>

#include "core/events/callback_helper.h"
#include "core/events/notify.h"
#include "core/ownership.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::AppEngine {

class MetadataHelperCallback : public Core::IDestroy
{
public:
    // The chain for the info's metadata items that are saved with the state
    // (those offering IValueSerializable), or null when none of them can be
    // watched. The notified listener is attached only with `notify`. Item
    // events are asked for with `invoker` as context, so that they arrive on
    // the model's thread.
    static MetadataHelperCallback* Build(const DataModel::IConstObjectInfo& info, Core::INotify* persistentListener,
                                         Core::INotify* notifiedListener, bool notify,
                                         System::IThreadInvoker* invoker);

    MetadataHelperCallback(const MetadataHelperCallback&) = delete;
    MetadataHelperCallback& operator=(const MetadataHelperCallback&) = delete;
    // Removes the listeners before the event source goes, then the nested
    // chain and the rest of this chain.
    ~MetadataHelperCallback() override;

private:
    MetadataHelperCallback() = default;
    bool IsEmpty() const { return !m_itemEvents && !m_nested; }

    std::unique_ptr<Core::IValueChangedEventProvider> m_itemEvents;
    std::unique_ptr<CoreUtilities::CCallbackHelper> m_notifiedConnection;
    std::unique_ptr<CoreUtilities::CCallbackHelper> m_persistentConnection;
    std::unique_ptr<Core::IDestroy> m_nested;
    std::unique_ptr<Core::IDestroy> m_next;
};

} // namespace Orrin::AppEngine
