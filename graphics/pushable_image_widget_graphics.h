// The graphics of image buttons and switches: one image per widget state
// (0 disabled, 1 normal, 2 focused, 3 mouse over, 4 pushed), chosen by the
// widget's state value whenever it changes.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/multi_image_drawer.h"

namespace Orrin::DataModel::GUIWidgets {

class CPushableImageWidgetGraphics : public Graphics::C2DGraphicsBase
{
public:
    static constexpr int kStatesCount = 5;

    // The state value is not owned and must outlive the graphics.
    explicit CPushableImageWidgetGraphics(const Core::TIConstValue<int>& state);
    ~CPushableImageWidgetGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override { m_drawer.Draw(surface); }
    bool HitTest(const Core::C2DPoint& point) override { return m_drawer.HitTest(point); }
    bool SetOpacity(double opacity) override { return m_drawer.SetOpacity(opacity); }
    bool IsTransparent() override { return m_drawer.IsTransparent(); }

    // Takes over both resources.
    void SetImage(int state, Graphics::ISharedImageResource* image, Graphics::ISharedImageResource* mask);
    void FitSizeToImages();
    int GetImageIndex() const { return m_drawer.GetImageIndex(); }

private:
    // Re-raises the drawer's invalidations as this graphics' own.
    class CInvalidateRelay : public Core::TIArgNotify<const Core::C2DRectangle&>
    {
    public:
        explicit CInvalidateRelay(CPushableImageWidgetGraphics& owner) : m_owner(owner) {}
        void Notify(const Core::C2DRectangle& rectangle) override
        {
            m_owner.GetInvalidateEventProvider().Notify(rectangle);
        }

    private:
        CPushableImageWidgetGraphics& m_owner;
    };

    void OnStateChanged();

    const Core::TIConstValue<int>& m_state;
    Graphics::CMultiImageDrawer m_drawer;
    Core::TCommandListener<Core::TCommand<CPushableImageWidgetGraphics>> m_stateListener{
        &CPushableImageWidgetGraphics::OnStateChanged, this};
    CInvalidateRelay m_invalidateRelay{*this};
};

} // namespace Orrin::DataModel::GUIWidgets
