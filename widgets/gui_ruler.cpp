/*
 * Paints a whole scale with one text drawer. For each label, Draw turns a position between 0 and 1
 * into a value through the configuration and stores it in a private label value; the formatter
 * built on that value makes the text the drawer paints. The default's label comes first, then the
 * walk goes upward and downward from it, moving the surface by the difference between neighbouring
 * places. Appearance setters and configuration changes only invalidate, so the layout is worked
 * out anew in each Draw.
 */
#include "widgets/gui_ruler.h"

#include <algorithm>
#include <cmath>

#include "graphics/draw_surface.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

// A label's place: a skin's margin or a default far off the axis must not
// overflow, and the moves between two places must fit an int.
int ToCoordinate(double value)
{
    // This is 2 to the 29th, so two places at opposite limits differ by 2 to the 30th, which still
    // fits an int.
    constexpr double kLimit = 536870912.0;
    return std::isnan(value) ? 0 : int(std::clamp(value, -kLimit, kLimit));
}

} // namespace

void CGUIRulerGraphics::CLabelValue::Store(double value)
{
    // Past the clamping hook: a label half a step beyond the end shows its
    // own value, not the range's end.
    CaptureDetail::CLockScope scope(GetLock());
    // An equal value is announced by hand because the text may have to change with the info while
    // the number stays the same.
    if (GetValueHolder().GetValue() == value)
        NotifyValueChanged();
    else
        GetValueHolder().SetValue(value);
}

CGUIRulerGraphics::CGUIRulerGraphics(Controls::IParamViewerConfig& config) : m_config(config)
{
    m_drawer.SetSingleLine(true);
    m_config.GetConfigChangedEvent().AddListener(&m_configListener);
}

CGUIRulerGraphics::~CGUIRulerGraphics()
{
    m_config.GetConfigChangedEvent().RemoveListener(&m_configListener);
}

void CGUIRulerGraphics::InvalidateAll()
{
    const Core::C2DSize size = GetSize();
    GetInvalidateEventProvider().Notify(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CGUIRulerGraphics::SetColor(const Core::CColor& color)
{
    // Packed with red in the lowest byte to match the drawer's form: red 255, green 128, blue 0
    // gives 0x0080FF.
    const uint32_t packed = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16;
    if (packed == m_drawer.GetTextColor())
        return;
    m_drawer.SetTextColor(color);
    InvalidateAll();
}

void CGUIRulerGraphics::SetFont(const Graphics::IFont& font)
{
    // Fonts are not compared, so each call repaints.
    m_drawer.SetFont(font);
    InvalidateAll();
}

void CGUIRulerGraphics::SetVertical(int vertical)
{
    if (vertical == m_vertical)
        return;
    m_vertical = vertical;
    InvalidateAll();
}

void CGUIRulerGraphics::SetMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    InvalidateAll();
}

void CGUIRulerGraphics::SetTextCentered(bool centered)
{
    if (centered == m_textCentered)
        return;
    m_textCentered = centered;
    InvalidateAll();
}

void CGUIRulerGraphics::FitHeightToText()
{
    // Both fit flags are on only while measuring. The height is that of the text the drawer holds
    // now, and a height of 0 leaves the size alone.
    m_drawer.SetFitFlags(true);
    m_drawer.UpdateAutoSize();
    const int height = m_drawer.GetSize().height;
    if (height != 0)
        SetSize(Core::C2DSize(GetSize().width, height));
    m_drawer.SetFitFlags(false);
}

void CGUIRulerGraphics::DrawLabel(Graphics::IDrawSurface& surface, const Core::C2DPoint&)
{
    m_drawer.Draw(surface);
}

void CGUIRulerGraphics::Draw(Graphics::IDrawSurface& surface)
{
    const Objects::IConstParamInfo* info = m_config.GetInfo();
    if (!info)
        return;
    const Core::C2DSize size = GetSize();
    const double ticks = m_config.GetTickCount();
    double count = ticks == -1 ? double(size.width) : ticks;
    // Written as a negation so that NaN is refused too. A count of 1 must not pass, since the step
    // divides by count - 1.
    if (!(count > 1))
        return;
    count = std::min(count, double(kMaxLabels));

    m_label.GetWritableInfo().CopyFrom(*info);

    const bool vertical = m_vertical != 0;
    // Only the direction along the line is fitted to the text; the other one keeps the widget's
    // size.
    m_drawer.SetFitFlagsHV(!vertical, vertical);
    const Core::C2DSize drawerSize(std::max(size.width, 0), std::max(size.height, 0));
    if (m_drawer.GetSize() != drawerSize)
        m_drawer.SetSize(drawerSize);
    m_drawer.UpdateAutoSize();

    const int length = vertical ? size.height : size.width;
    // The last pixel is length - 1. A width of 101 with no margin gives a span of 100, so position
    // 0.5 lands on trunc(50.5) = 50.
    const double span = double(length) - 2.0 * m_margin - 1.0;
    const double step = 1.0 / (count - 1.0);
    const double p0 = m_config.GetDefaultPosition(false);

    // The surface moves from label to label; `at` is where its origin is.
    Core::C2DPoint at(0, 0);
    bool first = true;
    int drawn = 0;
    auto label = [&](double p) {
        // Stored before the place is computed, because centring below uses the drawer's width for
        // the current text.
        m_label.Store(m_config.PositionToValue(p));
        if (first)
            m_formatter.Refresh();
        const double offset = std::trunc(p * span + 0.5);
        Core::C2DPoint target(0, 0);
        if (vertical)
        {
            // Done once: later moves are relative and `at` leaves the lift out, so it carries over
            // to the labels that follow.
            if (first && m_textCentered)
            {
                const int lift = m_drawer.GetSize().height / 2;
                surface.GetTransform().Translate(0, -lift);
            }
            // Surface y grows downward, so the offset is subtracted to put higher positions
            // further up.
            target.y = ToCoordinate(double(size.height) - m_margin - offset);
        }
        else
        {
            target.x = ToCoordinate(offset + m_margin - (m_textCentered ? m_drawer.GetSize().width / 2 : 0));
        }
        surface.GetTransform().Translate(target.x - at.x, target.y - at.y);
        at = target;
        first = false;
        ++drawn;
        DrawLabel(surface, at);
    };

    // With a default position that is not finite there is nothing to step from, so this label
    // stays the only one.
    label(p0);
    if (!std::isfinite(p0))
        return;
    // Half a step of slack keeps end labels despite rounding and an uneven default. With 11 labels
    // and a default at 0.33 the walk up ends at 1.03 (limit 1.05) and the walk down at 0.03, as
    // -0.07 is below -0.05.
    const double top = 1.0 + step / 2.0;
    const double bottom = -step / 2.0;
    for (int k = 1; drawn < kMaxLabels; ++k)
    {
        const double p = p0 + k * step;
        if (!(p <= top))
            break;
        if (p >= bottom)
            label(p);
    }
    // A default far beyond the end would walk through countless labels that
    // all lie outside: start at the first one inside.
    double k = -1.0;
    // For p0 = 3, step 0.1 and top 1.05 this gives k = -19, position 1.1, which the check in the
    // loop skips; k = -20 then draws 1.0.
    if (p0 - step > top)
        k = -std::floor((p0 - top) / step);
    for (; drawn < kMaxLabels; k -= 1.0)
    {
        const double p = p0 + k * step;
        if (!(p >= bottom))
            break;
        if (p <= top)
            label(p);
    }
}

// The graphics keep a reference to m_config, so it must stay declared before them.
CGUIRuler::CGUIRuler(const Objects::IConstParamInfo* info) : m_config(info), m_graphics(m_config)
{
    AttachToContainer();
    SetAcceptFocus(false);
}

CGUIRuler::~CGUIRuler()
{
    DetachFromContainer();
}

} // namespace Orrin::DataModel::GUIWidgets
