#include "core/system/osx_thread_invoker.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/system/objc_classes.h"
#include "platform/cocoa/ns_thread.h"

namespace Orrin::GUI {

namespace {

SEL OnCallbackSelector()
{
    static const SEL selector = sel_registerName("OnCallback");
    return selector;
}

// Guards every callback object's holder reference and the invokers' counts
// of deliveries in flight. A delivery reads its holder on the target thread
// while another thread may cancel and delete it: the read and the count that
// keeps the invoker alive happen together under this lock. Taken last, after
// an invoker's own locks.
std::mutex& HolderLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& DeliveriesFinished()
{
    static std::condition_variable condition;
    return condition;
}

void CallbackObjectOnCallback(id self, SEL)
{
    COSXThreadInvoker::DeliverCallback(self);
}

Class MakeCallbackClass()
{
    const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName(COSXThreadInvoker::kCallbackClassName));
    if (Class existing = Private::FindObjCClass(name.get()))
        return existing;
    Class cls = Private::AllocateObjCClass(name.get(), nullptr);
    if (!cls)
        return nullptr;
    Private::AddObjCMethod(cls, OnCallbackSelector(), &CallbackObjectOnCallback);
    class_addIvar(cls, COSXThreadInvoker::kCallbackDataIvar, sizeof(void*), 3, "^v");
    Private::RegisterObjCClass(cls);
    return cls;
}

// Commands an invoker posts from the main thread to itself wait while the
// run loop tracks the mouse (menus, drags).
CFArrayRef MainThreadSelfModes()
{
    static const CFArrayRef modes = [] {
        const void* names[] = {NSDefaultRunLoopMode, NSModalPanelRunLoopMode};
        return CFArrayCreate(kCFAllocatorDefault, names, 2, &kCFTypeArrayCallBacks);
    }();
    return modes;
}

Class NSThreadClass()
{
    static const Class cls = [] {
        NSThread_currentThread(); // makes sure the class exists
        return objc_getClass("NSThread");
    }();
    return cls;
}

} // namespace

COSXThreadInvoker::COSXThreadInvoker(id thread) : m_thread(thread)
{
    OnCallbackSelector();
}

COSXThreadInvoker::~COSXThreadInvoker()
{
    CancelPending();
    // No delivery can find a holder of this invoker any more; wait for those
    // that found one before, they still take this invoker's locks.
    std::unique_lock<std::mutex> lock(HolderLock());
    DeliveriesFinished().wait(lock, [this] { return m_deliveriesInFlight == 0; });
}

Class COSXThreadInvoker::GetCallbackClass()
{
    // Made once, so two threads handing over at the same time cannot both try
    // to create the class.
    static const Class cls = MakeCallbackClass();
    return cls;
}

void COSXThreadInvoker::Dispose(CPendingCommand* holder)
{
    if (holder->m_callbackObject)
    {
        std::lock_guard<std::mutex> lock(HolderLock());
        object_setInstanceVariable(holder->m_callbackObject, kCallbackDataIvar, nullptr);
    }
    delete holder;
}

COSXThreadInvoker::CPendingCommand* COSXThreadInvoker::ReadHolder(id callbackObject)
{
    void* data = nullptr;
    object_getInstanceVariable(callbackObject, kCallbackDataIvar, &data);
    return static_cast<CPendingCommand*>(data);
}

void COSXThreadInvoker::DeliverCallback(id callbackObject)
{
    CPendingCommand* holder = nullptr;
    COSXThreadInvoker* invoker = nullptr;
    {
        std::lock_guard<std::mutex> lock(HolderLock());
        holder = ReadHolder(callbackObject);
        if (holder)
        {
            invoker = holder->m_invoker;
            ++invoker->m_deliveriesInFlight;
        }
    }
    if (invoker)
    {
        invoker->OnCallback(holder, callbackObject);
        std::lock_guard<std::mutex> lock(HolderLock());
        if (--invoker->m_deliveriesInFlight == 0)
            DeliveriesFinished().notify_all();
    }
    // The reference the callback object was created with.
    objc_release(callbackObject);
}

bool COSXThreadInvoker::Invoke(Core::ICommand* command, bool deleteIt)
{
    return HandOver(command, deleteIt, true);
}

bool COSXThreadInvoker::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    return HandOver(command, deleteIt, false);
}

bool COSXThreadInvoker::HandOver(Core::ICommand* command, bool deleteIt, bool wait)
{
    id target = m_thread.load();
    if (!command || !target || !Private::CastToObjCClass(target, NSThreadClass()))
    {
        if (deleteIt)
            delete command;
        return false;
    }
    Class callbackClass = GetCallbackClass();
    id callback = callbackClass ? class_createInstance(callbackClass, 0) : nil;
    if (!callback)
    {
        if (deleteIt)
            delete command;
        return false;
    }
    auto* holder = new CPendingCommand(command, deleteIt, this);
    holder->m_callbackObject = callback;
    {
        std::lock_guard<std::mutex> lock(HolderLock());
        object_setInstanceVariable(callback, kCallbackDataIvar, holder);
    }
    {
        System::CScopedLock lock(m_setLock);
        holder->m_order = m_nextOrder++;
        m_pending.insert(holder);
        if (!m_thread.load())
        {
            // Detached meanwhile: nothing will deliver it.
            m_pending.erase(holder);
            Dispose(holder);
            objc_release(callback);
            return false;
        }
    }
    // The set lock is released before the platform call: a waiting hand-over
    // to the current thread delivers inside it.
    const SEL selector = OnCallbackSelector();
    if (wait)
        NSObject_performSelectorOnThread(callback, selector, target, nil, YES);
    else if (target == NSThread_currentThread() && target == NSThread_mainThread())
        NSObject_performSelectorOnThreadModes(callback, selector, target, nil, NO, MainThreadSelfModes());
    else
        NSObject_performSelectorOnThread(callback, selector, target, nil, NO);
    return true;
}

bool COSXThreadInvoker::IsInvokerThread() const
{
    id target = m_thread.load();
    return target && NSThread_currentThread() == target;
}

void COSXThreadInvoker::SetThread(id thread)
{
    m_thread.store(thread);
}

void COSXThreadInvoker::OnCallback(CPendingCommand* holder, id callbackObject)
{
    System::CScopedLock delivery(m_deliveryLock);
    {
        System::CScopedLock lock(m_setLock);
        // Cancelled or detached meanwhile: the holder is gone, and a new one
        // may have been made at its address, carried by another object.
        auto found = m_pending.find(holder);
        if (found == m_pending.end() || holder->m_callbackObject != callbackObject)
            return;
        m_pending.erase(found);
    }
    if (Core::ICommand* command = holder->Get())
        command->Execute();
    Dispose(holder);
}

void COSXThreadInvoker::CancelPending()
{
    System::CScopedLock delivery(m_deliveryLock);
    System::CScopedLock lock(m_setLock);
    // Taken out first: deleting a command may run code that hands over again.
    std::set<CPendingCommand*> pending;
    pending.swap(m_pending);
    for (CPendingCommand* holder : pending)
        Dispose(holder);
}

void COSXThreadInvoker::Detach()
{
    TDetached pending = DetachPending();
    RunDetached(pending);
}

COSXThreadInvoker::TDetached COSXThreadInvoker::DetachPending()
{
    m_thread.store(nil);
    System::CScopedLock delivery(m_deliveryLock);
    System::CScopedLock lock(m_setLock);
    std::vector<CPendingCommand*> pending(m_pending.begin(), m_pending.end());
    m_pending.clear();
    std::sort(pending.begin(), pending.end(),
              [](const CPendingCommand* a, const CPendingCommand* b) { return a->m_order < b->m_order; });
    // The hand-overs go now, under the locks a delivery takes: one that a
    // run loop still holds then finds nothing.
    TDetached commands;
    commands.reserve(pending.size());
    for (CPendingCommand* holder : pending)
    {
        const bool deleteIt = holder->IsOwned();
        commands.push_back({holder->Release(), deleteIt});
        Dispose(holder);
    }
    return commands;
}

void COSXThreadInvoker::RunDetached(TDetached& pending)
{
    // Taken out first: the commands run here may hand over again (refused
    // while there is no target, queued anew once one is set).
    TDetached taken;
    taken.swap(pending);
    for (const SDetachedCommand& detached : taken)
        if (detached.command)
            detached.command->Execute();
    for (const SDetachedCommand& detached : taken)
        if (detached.deleteIt)
            delete detached.command;
}

CMainThreadInvoker::CMainThreadInvoker() : COSXThreadInvoker(NSThread_mainThread())
{
}

} // namespace Orrin::GUI
