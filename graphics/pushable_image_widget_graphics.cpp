/*
 * Keeps the image a drawer shows in step with a widget's state value: the constructor subscribes
 * to that value and to the drawer's invalidations, each later change selects the image again, and
 * the destructor undoes both subscriptions.
 */
#include "graphics/pushable_image_widget_graphics.h"

namespace Orrin::DataModel::GUIWidgets {

CPushableImageWidgetGraphics::CPushableImageWidgetGraphics(const Core::TIConstValue<int>& state) : m_state(state)
{
    m_drawer.GetCatalog().SetImagesCount(kStatesCount);
    m_state.GetValueChangedEvent().AddListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().AddListener(&m_invalidateRelay);
    // The listener hears only later changes, so the current state is applied here.
    m_drawer.SetImageIndex(m_state.GetValue());
}

CPushableImageWidgetGraphics::~CPushableImageWidgetGraphics()
{
    m_state.GetValueChangedEvent().RemoveListener(&m_stateListener);
    m_drawer.GetInvalidateEventProvider().RemoveListener(&m_invalidateRelay);
}

void CPushableImageWidgetGraphics::SetImage(int state, Graphics::ISharedImageResource* image,
                                            Graphics::ISharedImageResource* mask)
{
    m_drawer.GetCatalog().SetImage(state, image, mask);
}

void CPushableImageWidgetGraphics::FitSizeToImages()
{
    m_drawer.UpdateSizeFromImages();
    // SetImage leaves this size alone, so call this after the images are set.
    SetSize(m_drawer.GetSize());
}

void CPushableImageWidgetGraphics::OnStateChanged()
{
    m_drawer.SetImageIndex(m_state.GetValue());
}

} // namespace Orrin::DataModel::GUIWidgets
