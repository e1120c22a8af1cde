/*
 * Moves a filter's internal state in and out of a custom property by way of an XML document.
 * Reading the property makes the filter write into the stored value's document; storing a value
 * makes the filter read from that value's document before the base class keeps it. The property
 * reaches the document only through the two stream ids, so a value that answers null for an id is
 * passed over. The lock, when there is one, covers the filter's side of both paths.
 */
#include "audio/plugin/dsp_state_property.h"

#include <cstring>

#include "audio/dsp/filter.h"
#include "core/runtime/objects_factory_registry.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kRootName = "Root";
constexpr const char* kData = "data";

std::unique_ptr<Serialization::CXmlDataObject> NewDocument()
{
    return std::make_unique<Serialization::CXmlDataObject>(kRootName, Serialization::CXmlDataObject::kAttributes);
}

bool Is(const char* name, const char* id)
{
    return name != nullptr && std::strcmp(name, id) == 0;
}

} // namespace

CDSPStatePropertyValue::CDSPStatePropertyValue() : m_document(NewDocument()) {}

// Copies the whole document, so a clone and its source can be written to independently.
CDSPStatePropertyValue::CDSPStatePropertyValue(const CDSPStatePropertyValue& other)
    : m_document(std::make_unique<Serialization::CXmlDataObject>(*other.m_document))
{
}

const void* CDSPStatePropertyValue::GetConstMember(const char* name) const
{
    if (!Is(name, kWriteStreamId))
        return nullptr;
    // The cast comes before the conversion to void* because the caller casts back to exactly this
    // interface; the address of a base can differ from that of the document object.
    return static_cast<Serialization::IWriteDataStream*>(m_document.get());
}

void* CDSPStatePropertyValue::GetMember(const char* name)
{
    if (!Is(name, kReadStreamId))
        return nullptr;
    return static_cast<Serialization::IReadDataStream*>(m_document.get());
}

bool CDSPStatePropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Starts null so that the delete[] on the failure path is valid even if no text was allocated.
    char* text = nullptr;
    if (!m_document->SaveToString(text)) {
        delete[] text;
        return stream.WriteString(kData, "");
    }
    const bool written = stream.WriteString(kData, text);
    delete[] text;
    return written;
}

bool CDSPStatePropertyValue::DeSerialize(const Serialization::IReadDataStream& stream)
{
    char* text = nullptr;
    if (stream.ReadString(kData, text)) {
        const bool parsed = m_document->LoadFromString(text);
        delete[] text;
        // A failed parse leaves no root to write into: start again empty so
        // the next capture still has a document.
        if (!parsed)
            m_document = NewDocument();
        return parsed;
    }
    // Reached only when "data" could not be read: a complete stream then gives an empty document
    // and false, a partial one leaves the document alone and gives true.
    if (!stream.IsPartialData()) {
        m_document = NewDocument();
        return false;
    }
    return true;
}

CDSPStateProperty::CDSPStateProperty(DSP::IFilter* filter, Core::ILock* lock) : m_filter(filter), m_stateLock(lock)
{
    // Done in the constructor body, after the filter and lock are set, so that a StoreValue call
    // arising here reaches this class's override with both members ready.
    const CDSPStatePropertyValue empty;
    SetValue(empty);
}

CDSPStateProperty::~CDSPStateProperty() = default;

const DataModel::Objects::IDynamicPropertyValue& CDSPStateProperty::GetStoredValue() const
{
    // The qualified call gets the base class's value; an unqualified one would call this override
    // again without end.
    const DataModel::Objects::IDynamicPropertyValue& stored = CCaptureCustomProperty::GetStoredValue();
    DataModel::CaptureDetail::CLockScope scope(m_stateLock);
    // With no filter, or a filter without internal state, the value is returned as it was last
    // stored.
    if (Serialization::ISerializable* state = m_filter ? m_filter->GetInternalDSPState() : nullptr) {
        auto* stream = static_cast<Serialization::IWriteDataStream*>(
            const_cast<void*>(stored.GetConstMember(CDSPStatePropertyValue::kWriteStreamId)));
        if (stream != nullptr)
            state->Serialize(*stream);
    }
    return stored;
}

void CDSPStateProperty::StoreValue(const DataModel::Objects::IDynamicPropertyValue& value)
{
    {
        // The enclosing block releases the lock before the base class stores the value, so that
        // call does not run under this scope's lock.
        DataModel::CaptureDetail::CLockScope scope(m_stateLock);
        if (Serialization::ISerializable* state = m_filter ? m_filter->GetInternalDSPState() : nullptr) {
            // The stream is read-only to the state; the value itself is not changed.
            auto& source = const_cast<DataModel::Objects::IDynamicPropertyValue&>(value);
            auto* stream = static_cast<Serialization::IReadDataStream*>(source.GetMember(CDSPStatePropertyValue::kReadStreamId));
            if (stream != nullptr)
                state->DeSerialize(*stream);
        }
    }
    CCaptureCustomProperty::StoreValue(value);
}

// Only the initializer's side effect matters: it registers the value type for creation during
// static initialization, and the flag is not read here.
[[maybe_unused]] const bool s_dspStateRegistered =
    Runtime::RegisterObjectCreator<CDSPStatePropertyValue, DataModel::Objects::IDynamicPropertyValue>();

} // namespace Orrin::Audio::Plugin
