// Capture-object factories: model values of any thread whose reads hand out a
// new copy the reader owns (CreateValue: a new[] text, possibly null, or a
// new object), so the reader never holds a reference into storage that
// another thread may replace. Besides the value they carry the info, the text
// of the value and the edit-gesture state with its events, like a captured
// object. The plug-in internals keep the filter's strings, curves, surfaces
// and custom properties as such factories; timer proxies show them to skins.
//
// Interfaces only; implementations say on which thread their events fire.
#pragma once

#include "core/events/value_factory.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel {

template <typename T>
class TIConstCaptureValueFactory : public virtual Core::TIConstValueFactory<T>, public virtual Core::IConstCapture
{
};

template <typename T>
class TICaptureValueFactory : public virtual Core::TIValueFactory<T>,
                              public virtual TIConstCaptureValueFactory<T>,
                              public virtual Core::ICapture
{
};

template <typename T, typename IInfo>
class TIConstCaptureObjectFactory : public virtual TIConstCaptureValueFactory<T>
{
public:
    virtual const IInfo& GetInfo() const = 0;
    // The same info seen as a plain object info.
    virtual const IConstObjectInfo& GetObjectInfo() const = 0;
    // A new[] text the caller frees with delete[].
    virtual char* GetValueAsText() const = 0;
};

template <typename T, typename IInfo>
class TICaptureObjectFactory : public virtual TIConstCaptureObjectFactory<T, IInfo>,
                               public virtual TICaptureValueFactory<T>
{
public:
    virtual void SetValueFromText(const char* text) = 0;
};

} // namespace Orrin::DataModel
