// TMTRefCountCaptureObjectFactory: one non-parameter input of the filter (a
// text, curve, surface or custom property), written on the model's side and
// read on the audio thread without copying or freeing anything there.
//
// The current value lives in a reference-counted item. A writer never changes
// a value in place: it makes a new item and makes it current under the
// external lock (the internals' input objects lock). The audio side, holding
// that lock, adds a reference to the current item and keeps it as long as it
// likes. A replaced item goes to the garbage list, and a sweep on a writer's
// thread destroys each listed item whose only reference is the list's, that
// is once the audio side has let it go. Bound to a thread, the factory sweeps
// only on that thread, so values die only there.
//
// Lock order: the external lock is released before the garbage lock is
// taken; events fire after both.
#pragma once

#include <list>

#include <pthread.h>

#include "audio/plugin/capture_factory_kind.h"
#include "audio/plugin/mt_capture_object_factory_base.h"
#include "core/command.h"
#include "core/system/critical_section.h"
#include "core/system/thread.h"

namespace Orrin::Audio::Plugin {

template <typename T, typename IInfo, typename CInfo>
class TMTRefCountCaptureObjectFactory : public TMTCaptureObjectFactoryBase<T, IInfo, CInfo>
{
public:
    using Kind = TCaptureFactoryKind<T>;
    using Copy = typename Kind::Copy;
    using IItem = Core::IRefCountItem<T>;
    using IPostCreateCommand = Core::TIArgCommand<Copy>;

    TMTRefCountCaptureObjectFactory() = default;
    // An item the filter still holds survives until the filter releases it.
    ~TMTRefCountCaptureObjectFactory() override
    {
        if (m_current)
            m_current->Release();
        {
            System::CScopedLock scope(m_garbageLock);
            for (IItem* item : m_garbage)
                item->Release();
            m_garbage.clear();
        }
        delete m_postCreate;
    }

    // Only for a vector that carries its factories into a new array: takes
    // info, external lock and dirty flag and shares the current item. The
    // garbage list, thread binding, listeners, gesture and callback stay.
    TMTRefCountCaptureObjectFactory& operator=(const TMTRefCountCaptureObjectFactory& other)
    {
        if (this == &other)
            return *this;
        this->AssignShared(other);
        if (other.m_current)
            other.m_current->AddRef();
        IItem* previous = m_current;
        m_current = other.m_current;
        if (previous)
            previous->Release();
        return *this;
    }

    // A copy of the current value, made under the external lock.
    Copy CreateValue() const override
    {
        DataModel::CaptureDetail::CLockScope scope(this->m_lock);
        return m_current ? Kind::CopyOf(m_current->GetValue()) : nullptr;
    }

    // Texts: a copy of the text. Other kinds: the info's name.
    char* GetValueAsText() const override
    {
        DataModel::CaptureDetail::CLockScope scope(this->m_lock);
        if constexpr (Kind::kIsText)
            return Core::DuplicateString(m_current ? m_current->GetValue() : nullptr);
        else
            return DataModel::CaptureDetail::CObjectKind::ToText(this->m_info, nullptr);
    }

    // Texts are stored as SetValue stores them; other kinds have no text form.
    void SetValueFromText(const char* text) override
    {
        if constexpr (Kind::kIsText)
            SetValue(text);
    }

    // Stores a copy (the caller keeps `value`); a new object passes through
    // the post-create callback first. An equal value stores nothing, fires
    // nothing and leaves the dirty flag alone, but still sweeps.
    void SetValue(T value) override
    {
        if (IsCurrent(value)) {
            Dispose(nullptr);
            return;
        }
        if constexpr (Kind::kIsText) {
            MakeCurrent(new typename Kind::Item(value));
        } else {
            Copy copy = value.Clone();
            if (m_postCreate)
                m_postCreate->Execute(copy);
            MakeCurrent(new typename Kind::Item(copy));
        }
    }

    // Keeps `value` itself (a new[] text or a new object), which the caller
    // must not use afterwards. No post-create callback. An equal value is
    // not needed: it goes to the garbage list and dies at a sweep.
    void AdoptValue(Copy value)
    {
        if (IsHeld(value))
            return; // the very value already current: nothing to hand over
        IItem* item = nullptr;
        if constexpr (Kind::kIsText) {
            item = new typename Kind::Item(Core::CCharString(value, true));
        } else {
            if (!value)
                return; // a null text is a value, a null object is not
            item = new typename Kind::Item(value);
        }
        if (IsCurrent(item->GetValue()))
            Dispose(item);
        else
            MakeCurrent(item);
    }

    // Read while the caller holds the external lock.
    bool IsDirty() const { return this->m_dirty; }
    // The current item, read while the caller holds the external lock; the
    // caller adds its own reference before it lets go of the lock.
    IItem* GetCurrentItem() const { return m_current; }
    void ClearDirty()
    {
        DataModel::CaptureDetail::CLockScope scope(this->m_lock);
        this->m_dirty = false;
    }

    // From now on only the calling thread sweeps.
    void BindToThread()
    {
        System::CScopedLock scope(m_garbageLock);
        m_garbageThread = System::GetCurrentThreadHandle();
        m_hasGarbageThread = true;
    }
    void UnbindFromThread()
    {
        System::CScopedLock scope(m_garbageLock);
        m_garbageThread = pthread_t();
        m_hasGarbageThread = false;
    }
    // Destroys every listed item nobody else holds; does nothing on another
    // thread than the bound one.
    void ReleaseUnusedValues() { Dispose(nullptr); }

    // Owned; replaces (and deletes) the callback set before. Set it before
    // the factory is shared between threads.
    void SetPostCreateCallback(IPostCreateCommand* callback)
    {
        if (callback == m_postCreate)
            return;
        delete m_postCreate;
        m_postCreate = callback;
    }

private:
    // Whether `value` equals the current value. A reference on the current
    // item is held during the comparison, so another writer replacing it
    // meanwhile cannot make it die under the comparison.
    bool IsCurrent(T value)
    {
        IItem* current = nullptr;
        {
            DataModel::CaptureDetail::CLockScope scope(this->m_lock);
            current = m_current;
            if (current)
                current->AddRef();
        }
        if (!current)
            return false;
        bool equal = false;
        if constexpr (Kind::kIsText)
            // An item keeps its text in a CCharString, which reads a null
            // text back as "": null and "" are one value here.
            equal = typename Kind::Equals{}(value ? value : "", current->GetValue());
        else
            equal = typename Kind::Equals{}(value, &current->GetValue());
        current->Release();
        return equal;
    }

    // Whether `value` is the very text buffer or object the current item
    // holds: adopting it would free it twice.
    bool IsHeld(Copy value)
    {
        DataModel::CaptureDetail::CLockScope scope(this->m_lock);
        if (!m_current || !value)
            return false;
        if constexpr (Kind::kIsText)
            return value == m_current->GetValue();
        else
            return value == &m_current->GetValue();
    }

    void MakeCurrent(IItem* item)
    {
        IItem* previous = nullptr;
        {
            DataModel::CaptureDetail::CLockScope scope(this->m_lock);
            previous = m_current;
            m_current = item;
            this->m_dirty = true;
        }
        Dispose(previous);
        this->m_valueChangedEvent.Notify();
    }

    // Lists `item` (when given; its reference moves to the list), then
    // sweeps unless the factory is bound to another thread.
    void Dispose(IItem* item)
    {
        System::CScopedLock scope(m_garbageLock);
        if (item)
            m_garbage.push_back(item);
        if (m_hasGarbageThread && !System::IsSameThread(m_garbageThread, System::GetCurrentThreadHandle()))
            return;
        for (auto it = m_garbage.begin(); it != m_garbage.end();) {
            // A count of 1 is the list's own reference: no one else can reach
            // the item any more, since only the current item gains references.
            if ((*it)->GetRefCount() == 1) {
                (*it)->Release();
                it = m_garbage.erase(it);
            } else {
                ++it;
            }
        }
    }

    IItem* m_current = nullptr; // one reference held
    System::CCriticalSection m_garbageLock;
    std::list<IItem*> m_garbage; // oldest first, one reference each
    pthread_t m_garbageThread = pthread_t();
    bool m_hasGarbageThread = false;
    IPostCreateCommand* m_postCreate = nullptr; // owned
};


// The four kinds are built once, in the library.
extern template class TMTRefCountCaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo,
                                                      DataModel::Objects::CStringInfo>;
extern template class TMTRefCountCaptureObjectFactory<const Math::IFunction&, DataModel::Objects::IConstCurveInfo,
                                                      DataModel::Objects::CCurveInfo>;
extern template class TMTRefCountCaptureObjectFactory<const Math::IBinaryFunction&,
                                                      DataModel::Objects::IConstSurfaceInfo,
                                                      DataModel::Objects::CSurfaceInfo>;
extern template class TMTRefCountCaptureObjectFactory<const DataModel::Objects::IDynamicPropertyValue&,
                                                      DataModel::Objects::IConstCustomPropertyInfo,
                                                      DataModel::Objects::CCustomPropertyInfo>;

} // namespace Orrin::Audio::Plugin
