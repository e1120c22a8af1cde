// Saving a custom property's value to a file and loading it from one, as the
// IFileSaver and IFileLoader members of the property's dynamic object. Both
// delegate to a format handler that the property's metadata offers for the
// path's extension: "<ext>_file_saver" or "<ext>_file_loader" (the extension
// without its dot, lower-cased: "x.WAV" asks for "wav_file_loader"), else
// "ANY_file_saver" or "ANY_file_loader". Without metadata, extension or
// handler nothing happens and the result is false.
//
// The extension is taken from the file name only: a dot in a folder name
// ("dir.d/file") is no extension.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_property_delay_load_handler.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"

namespace Orrin::DataModel {

class CCustomPropertyFileSaver : public IFileSaver
{
public:
    // The property is not owned.
    explicit CCustomPropertyFileSaver(const IConstCaptureCustomProperty& property) : m_property(&property) {}

    bool Save(const char* path) override;

private:
    const IConstCaptureCustomProperty* m_property;
};

class CCustomPropertyFileLoader : public IFileLoader
{
public:
    // The property and invoker are not owned; the value hook (may be null)
    // prepares every loaded value and is owned.
    CCustomPropertyFileLoader(ICaptureCustomProperty& property, Objects::ICustomPropertyInit* valueHook,
                              System::IThreadInvoker* invoker);
    CCustomPropertyFileLoader(const CCustomPropertyFileLoader&) = delete;
    CCustomPropertyFileLoader& operator=(const CCustomPropertyFileLoader&) = delete;
    ~CCustomPropertyFileLoader() override;

    // A loaded value that is still loading gets the delay-load handler
    // registered (one registration at a time), which sets the finished value
    // later.
    bool Load(const char* path) override;

    Objects::CCustomPropertyDelayLoadHandler<ICaptureCustomProperty>& GetDelayLoadHandler() { return m_handler; }

private:
    ICaptureCustomProperty* m_property;
    Objects::ICustomPropertyInit* m_valueHook; // owned
    Objects::CCustomPropertyDelayLoadHandler<ICaptureCustomProperty> m_handler;
};

} // namespace Orrin::DataModel
