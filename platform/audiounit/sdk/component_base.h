// The root of the Audio Unit SDK classes: one component instance, made either
// in an instance record that a factory returns (AudioComponentPlugInInstance)
// or with new by the older entry's dispatcher (au_plugin_dispatch.h). Both
// construct under one process-wide lock, so no two instances of any component
// are ever constructed at the same time, and both turn what a construction or
// a call throws into a status.
#pragma once

#include <mutex>

#include "platform/audiounit/audio_component.h"

class ComponentBase
{
public:
    explicit ComponentBase(AudioComponentInstance instance);
    ComponentBase(const ComponentBase&) = delete;
    ComponentBase& operator=(const ComponentBase&) = delete;
    virtual ~ComponentBase();

    // Runs right after the constructor, still under the open lock.
    virtual void PostConstructor();
    // Runs right before the destructor.
    virtual void PreDestructor();
    // The component's version, major << 16 | minor << 8 | patch.
    virtual OSStatus Version();

    AudioComponentInstance GetComponentInstance() const { return m_instance; }
    // The description the component was registered with (zeroed when the
    // toolbox does not know the instance).
    AudioComponentDescription GetComponentDescription() const;

    // Held while any component instance is constructed.
    static std::recursive_mutex& InitializationLock();

    // To be called inside a catch block: the status for the exception being
    // handled. An AUException gives its status, a thrown OSStatus its value,
    // exhausted memory kAudio_MemFullError, anything else -1.
    static OSStatus StatusOfCurrentException() noexcept;

    // The object in an instance record's storage. Every component class has
    // ComponentBase as its first base, so the object starts the storage.
    static ComponentBase* FromStorage(void* storage);

private:
    AudioComponentInstance m_instance;
};

// The instance record a factory returns: the plug-in interface the host
// calls, the construct and destruct functions of the component's class, and
// the storage the instance is constructed in. Made with malloc by the
// factory and freed by its close, or by its open when construction fails.
struct AudioComponentPlugInInstance
{
    AudioComponentPlugInInterface mPlugInInterface;
    void (*mConstruct)(void* storage, AudioComponentInstance instance);
    void (*mDestruct)(void* storage);
    void* mPad[2];
    alignas(16) unsigned char mInstanceStorage[16];

    // The SDK's open and close for every record.
    static OSStatus Open(void* self, AudioComponentInstance instance);
    static OSStatus Close(void* self);

    // A record with room for an object of `size` bytes; null when memory is
    // exhausted.
    static AudioComponentPlugInInstance* Allocate(size_t size);
    static void Free(AudioComponentPlugInInstance* record);

    static ComponentBase* ObjectOf(void* self);
};
