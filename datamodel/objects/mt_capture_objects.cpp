#include "datamodel/objects/mt_capture_objects.h"

#include "math/unary_functions.h"

namespace Orrin::DataModel::Objects {

CMTCaptureParam::CMTCaptureParam(Core::ILock* lock) : Base(lock), m_published(GetValueHolder().GetValue())
{
    // First on the value's event: the holder has stored the value, and every
    // later listener reads it through the published copy.
    GetValueHolder().GetValueChangedEvent().AttachListener(&m_valueListener);
}

CMTCaptureParam::~CMTCaptureParam()
{
    GetValueHolder().GetValueChangedEvent().RemoveListener(&m_valueListener);
}

void CMTCaptureParam::StoreValue(double value)
{
    const IConstParamInfo& info = GetInfo();
    // Comparisons with a NaN are false: it passes, and the holder's equality
    // keeps it out.
    if (value < info.GetMin())
        value = info.GetMin();
    if (value > info.GetMax())
        value = info.GetMax();
    GetValueHolder().SetValue(value);
}

void CMTCaptureParam::OnValueChanged()
{
    m_published.store(GetValueHolder().GetValue(), std::memory_order_release);
}

CMTCaptureString::CMTCaptureString(Core::ILock* lock) : TMTCaptureObject(lock)
{
    // The base stored the info's default, which reads as "" when there is
    // none; a new thread-safe string holds no text at all.
    GetValueHolder().SetValueSilently(nullptr);
}

CMTCaptureCurve::CMTCaptureCurve(Core::ILock* lock) : TMTCaptureObject(lock)
{
    GetValueHolder().SetValue(*Math::GetIdentityFunction());
}

CMTCaptureSurface::CMTCaptureSurface(Core::ILock* lock) : TMTCaptureObject(lock) {}

CMTCaptureCustomProperty::CMTCaptureCustomProperty(Core::ILock* lock) : TMTCaptureObject(lock) {}

} // namespace Orrin::DataModel::Objects
