/*
 * Runs the life of a component instance held in a malloc'ed record. Allocate makes the record,
 * Open constructs the object in its storage under the process-wide lock, and Close destroys the
 * object and frees the record. What construction or PreDestructor throws becomes a status for the
 * host. An atomic counter follows the live records.
 */
#include "platform/audiounit/sdk/component_base.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/audiounit/audio_toolbox.h"
#include "platform/audiounit/sdk/au_exception.h"
#include "platform/audiounit/sdk/stand_in.h"

namespace {

std::atomic<long> g_records{0};

} // namespace

ComponentBase::ComponentBase(AudioComponentInstance instance) : m_instance(instance) {}

ComponentBase::~ComponentBase() = default;

void ComponentBase::PostConstructor() {}

void ComponentBase::PreDestructor() {}

OSStatus ComponentBase::Version()
{
    return 0x00010000;
}

AudioComponentDescription ComponentBase::GetComponentDescription() const
{
    AudioComponentDescription description{};
    AudioComponentGetDescription(AudioComponentInstanceGetComponent(m_instance), &description);
    return description;
}

std::recursive_mutex& ComponentBase::InitializationLock()
{
    // Recursive: a constructor may open another component.
    static std::recursive_mutex lock;
    return lock;
}

OSStatus ComponentBase::StatusOfCurrentException() noexcept
{
    try
    {
        // Rethrows the exception being handled so that the handlers below can sort it by type.
        // With none being handled, this would end in std::terminate.
        throw;
    }
    catch (const AUException& exception)
    {
        return exception.Status();
    }
    catch (OSStatus status)
    {
        return status;
    }
    catch (const std::bad_alloc&)
    {
        return kAudio_MemFullError;
    }
    catch (...)
    {
        return -1;
    }
}

ComponentBase* ComponentBase::FromStorage(void* storage)
{
    // The storage is declared as bytes, so std::launder is needed to reach the object constructed
    // there. The cast from void* applies no base-class offset.
    return std::launder(static_cast<ComponentBase*>(storage));
}

AudioComponentPlugInInstance* AudioComponentPlugInInstance::Allocate(size_t size)
{
    // The declared 16 bytes of storage are only its start: a 200-byte object runs past the end of
    // the struct and needs the storage's offset plus 200 bytes. A small object still gets a whole
    // struct.
    const size_t bytes = offsetof(AudioComponentPlugInInstance, mInstanceStorage) + size;
    void* memory = std::malloc(bytes < sizeof(AudioComponentPlugInInstance) ? sizeof(AudioComponentPlugInInstance)
                                                                             : bytes);
    if (!memory)
        return nullptr;
    g_records.fetch_add(1, std::memory_order_relaxed);
    return static_cast<AudioComponentPlugInInstance*>(memory);
}

void AudioComponentPlugInInstance::Free(AudioComponentPlugInInstance* record)
{
    if (!record)
        return;
    g_records.fetch_sub(1, std::memory_order_relaxed);
    std::free(record);
}

ComponentBase* AudioComponentPlugInInstance::ObjectOf(void* self)
{
    return ComponentBase::FromStorage(static_cast<AudioComponentPlugInInstance*>(self)->mInstanceStorage);
}

OSStatus AudioComponentPlugInInstance::Open(void* self, AudioComponentInstance instance)
{
    auto* record = static_cast<AudioComponentPlugInInstance*>(self);
    // Tells the handler whether there is an object to destroy. When mConstruct throws, there is no
    // complete object; when PostConstructor throws, there is one and it needs mDestruct.
    bool constructed = false;
    try
    {
        // The guard belongs to the try block, so the lock is already released when the handler
        // destroys the object.
        std::lock_guard<std::recursive_mutex> lock(ComponentBase::InitializationLock());
        record->mConstruct(record->mInstanceStorage, instance);
        constructed = true;
        ObjectOf(self)->PostConstructor();
        return noErr;
    }
    catch (...)
    {
        const OSStatus status = ComponentBase::StatusOfCurrentException();
        if (constructed)
            record->mDestruct(record->mInstanceStorage);
        // The host gets no instance and will not close it: the record goes now.
        Free(record);
        return status;
    }
}

OSStatus AudioComponentPlugInInstance::Close(void* self)
{
    auto* record = static_cast<AudioComponentPlugInInstance*>(self);
    OSStatus status = noErr;
    try
    {
        ObjectOf(self)->PreDestructor();
    }
    catch (...)
    {
        // The failure is only remembered: the object is still destroyed and the record freed, so
        // even after an error status the host must not use the instance again.
        status = ComponentBase::StatusOfCurrentException();
    }
    record->mDestruct(record->mInstanceStorage);
    Free(record);
    return status;
}

long StandIn::AudioUnitSDK::GetInstanceRecordCount()
{
    return g_records.load(std::memory_order_relaxed);
}
