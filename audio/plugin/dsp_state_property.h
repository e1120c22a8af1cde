// The DSP filter's internal state as a model custom property: reading the
// value captures the filter's state into an XML document, setting it hands the
// document to the filter to restore. The document travels in model states and
// presets as one string "data", so the filter's own format stays intact.
#pragma once

#include <memory>

#include "core/serialization/xml_data_object.h"
#include "core/lock.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::DSP {
class IFilter;
}

namespace Orrin::Audio::Plugin {

class CDSPStatePropertyValue : public DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}";
    static constexpr const char* kWriteStreamId = "{CD005E7F-EAE4-446C-9C58-0792258FEE3A}";
    static constexpr const char* kReadStreamId = "{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}";

    // An empty document with root "Root", values as attributes.
    CDSPStatePropertyValue();
    CDSPStatePropertyValue(const CDSPStatePropertyValue& other);
    CDSPStatePropertyValue& operator=(const CDSPStatePropertyValue&) = delete;

    // The document as an IWriteDataStream for the write-stream id, else null.
    // A capture writes through a const value, hence the mutable document.
    const void* GetConstMember(const char* name) const override;
    // The document as an IReadDataStream for the read-stream id, else null.
    void* GetMember(const char* name) override;
    IDynamicPropertyValue* Clone() const override { return new CDSPStatePropertyValue(*this); }
    // Never equal: the document is a snapshot of a state that moves on.
    bool IsEqual(const IDynamicPropertyValue&) const override { return false; }
    const char* GetTypeGUID() const override { return kClassGUID; }
    // "data": the document as XML text, "" when it cannot be printed.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // True when "data" parses; without "data" a complete stream clears the
    // document and a partial one keeps it (answering the partial flag).
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    mutable std::unique_ptr<Serialization::CXmlDataObject> m_document;
};

class CDSPStateProperty : public DataModel::Objects::CCaptureCustomProperty
{
public:
    // Neither is owned; the lock may be null. The filter's state, if any,
    // receives an empty document at once.
    CDSPStateProperty(DSP::IFilter* filter, Core::ILock* lock);
    CDSPStateProperty(const CDSPStateProperty&) = delete;
    CDSPStateProperty& operator=(const CDSPStateProperty&) = delete;
    ~CDSPStateProperty() override;

protected:
    // Captures the filter's state into the stored document under the lock.
    const DataModel::Objects::IDynamicPropertyValue& GetStoredValue() const override;
    // Restores the filter's state from the new document under the lock, then
    // stores the value as any custom property does.
    void StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) override;

private:
    DSP::IFilter* m_filter; // not owned
    Core::ILock* m_stateLock; // not owned, may be null
};

} // namespace Orrin::Audio::Plugin
