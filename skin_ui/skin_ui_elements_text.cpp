// The text context every element inherits: scaling, font, text colour and
// escapement.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/color.h"
#include "core/containers/named_attribute_functions.h"
#include "core/text/format_double_c.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/default_fonts.h"
#include "graphics/text_drawer.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/layout/layout_cell.h"
#include "gui/native_conversions.h"
#include "skin/skin_parser.h"
#include "skin_ui/attribute_choices.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {
namespace {

// Text colours are kept packed as the platform packs its system colours, so
// the root's system text colour and a skin's "#rrggbb" read the same way.
uint32_t ToRGB(const Core::CColor& color)
{
    return GUI::RGBFromColor(color);
}

Core::CColor FromRGB(uint32_t rgb)
{
    return GUI::ColorFromRGB(rgb);
}

// The integer a size text starts with ("+2", "-3", "150%"), saturated to the
// int range; false when the text does not start with one.
bool ParseLeadingInt(const char* text, int& value)
{
    // `value` is left untouched whenever the result is false.
    if (text == nullptr)
        return false;
    const char* digits = text;
    if (*digits == '+' || *digits == '-')
        ++digits;
    // Tested before strtoll, which would skip leading blanks and give 0 for text without digits.
    // So "+2" and "150%" are accepted, while " 12", "+" and "px" are not.
    if (*digits < '0' || *digits > '9')
        return false;
    // Read as 64 bits so that a number beyond the int range is seen and saturated, not cut:
    // "3000000000" gives INT_MAX. Beyond 64 bits strtoll itself stops at its limits, which
    // saturate the same way.
    const long long parsed = std::strtoll(text, nullptr, 10);
    value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : int(parsed);
    return true;
}

// Sizes are computed in double and int64 so that a huge "n" or formula
// value gives a size of nothing rather than an overflow.
int SizeFromDouble(double size)
{
    return Layout::TruncateToPixels(size);
}

} // namespace

// Works out the element's text context from the inherited one and pushes font, colour and
// escapement once each on every path, even when `scaling` cannot be evaluated; the false result
// reports that failure. Code that reads GetFont, GetTextColor or GetFontEscapement for an element
// has to run after this.
bool CSkinUIElementsHandler::PushInheritedAttributes(const CAttributes& attributes, bool resetFont)
{
    m_currentScaling = 1.0;
    bool result = true;
    // The failed call may have written to the variable, so 1.0 is set again.
    if (m_parser != nullptr && !m_parser->GetFormulaAttribute(attributes, "scaling", m_currentScaling)) {
        m_currentScaling = 1.0;
        result = false;
    }
    const double zoom = GetZoomInForce();
    Core::CCharString scale;
    // With `scaling` 1.5 and zoom 2 the variable becomes 3. It is set after `scaling` is evaluated
    // and before the remaining attributes are read.
    Core::FormatDoubleC(m_currentScaling * zoom, scale);
    if (m_parser != nullptr)
        m_parser->DefineVariable("PIXEL_SCALE_FACTOR", scale.GetString());

    Graphics::CSharedFont font(GetFont());
    int sizeMode = GetFontSizeMode();
    if (resetFont) {
        const std::unique_ptr<Graphics::CSharedFont> root = NewRootFont();
        font.SetDescriptionFrom(*root);
        const Graphics::IFontDescription& defaults = Graphics::GetDefaultFontDescription();
        sizeMode = defaults.GetSizeUnit();
        font.GetDescription().SetSize(Graphics::RoundToPixels(defaults.GetSize() * m_currentScaling * zoom), sizeMode);
    }
    if (m_currentScaling != 1.0) {
        Graphics::IFontDescription& description = font.GetDescription();
        description.SetSize(Graphics::RoundToPixels(description.GetSize() * m_currentScaling),
                            description.GetSizeUnit());
    }
    // `sizeMode` goes in as the inherited mode and comes back as the element's, to be pushed with
    // the font.
    ApplyFontAttributes(attributes, font, sizeMode);
    PushFont(font, sizeMode);

    // A reset drops the inherited colour as well as the font. Either colour then serves as the
    // default, so a missing `text_color` keeps it.
    const uint32_t color = resetFont ? GUI::GetSystemColor(0) : GetTextColor();
    PushTextColor(ToRGB(Containers::GetColorAttribute(attributes, "text_color", FromRGB(color))));

    // A non-finite escapement would reach the drawer's rotation: keep the
    // inherited one.
    const double escapement = Containers::GetDoubleAttribute(attributes, "font_escapement", GetFontEscapement());
    PushFontEscapement(std::isfinite(escapement) ? escapement : GetFontEscapement());
    return result;
}

// Changes just what the attributes mention: each lookup has the current value, or a marker for
// absence, as its default. `font_size` is tried first, and `font_height` when that does not start
// with a number.
void CSkinUIElementsHandler::ApplyFontAttributes(const CAttributes& attributes, Graphics::CSharedFont& font,
                                                 int& sizeMode)
{
    Graphics::IFontDescription& description = font.GetDescription();
    const char* face = attributes.GetValue("font_face");
    if (face != nullptr && *face != '\0')
        description.SetFaceName(face);

    const int inheritedMode = sizeMode;
    const int elementMode =
        Containers::GetChoiceAttribute(attributes, "font_size_mode", kFontSizeModeChoices, inheritedMode);

    const char* text = attributes.GetValue("font_size");
    int n = 0;
    if (!ParseLeadingInt(text, n)) {
        text = attributes.GetValue("font_height");
        if (!ParseLeadingInt(text, n))
            text = nullptr;
    }
    // A plain size ignores the inherited one: "10" with scaling 2 and zoom 1.5 gives 30. A signed
    // size is a scaled step from it: "+2" at scaling 1 and zoom 1.5 adds 3, so 18 becomes 21, and
    // a large "-n" stops at 0. A percentage uses `n` unscaled, because the inherited size already
    // contains the zoom: "150%" of 18 is 27.
    if (text != nullptr) {
        const double scaled = m_currentScaling * double(n) * GetZoomInForce();
        const bool relative = std::strpbrk(text, "+-") != nullptr;
        if (!relative && std::strchr(text, '%') == nullptr) {
            description.SetSize(Graphics::RoundToPixels(scaled), elementMode);
        } else {
            const int64_t current = description.GetSize();
            double size;
            if (relative)
                size = std::fmax(double(current) + double(Graphics::RoundToPixels(scaled)), 0.0);
            else
                size = double(current * int64_t(n) / 100);
            // The inherited number was measured in the old unit but is stored with the new one,
            // hence the warning. The size is still applied.
            if (elementMode != inheritedMode && m_log != nullptr) {
                Core::CCharString message;
                message.Format("%s font_size=%s: mixing font size modes may result in unexpected font size",
                               m_parser != nullptr ? m_parser->GetCurrentElementName() : "", text);
                m_log->LogMessage(Core::IMessageLog::kWarning, message.GetString(), 0);
            }
            description.SetSize(SizeFromDouble(size), elementMode);
        }
    }
    // Passed on even when the element gives no size, so sizes further down are read in this mode.
    sizeMode = elementMode;

    description.SetWeight(
        Containers::GetChoiceAttribute(attributes, "font_weight", kFontWeightChoices, description.GetWeight()));
    // -1 stands for an absent attribute and keeps the inherited underline; any other choice sets
    // or clears it.
    if (const int underline = Containers::GetChoiceAttribute(attributes, "text_decoration", kTextDecorationChoices, -1);
        underline >= 0)
        description.SetUnderline(underline == 1);
    description.SetItalic(
        Containers::GetChoiceAttribute(attributes, "font_style", kFontStyleChoices, description.IsItalic() ? 1 : 0) !=
        0);
    description.SetQuality(
        Containers::GetChoiceAttribute(attributes, "font_quality", kFontQualityChoices, description.GetQuality()));
}

// Needs PushInheritedAttributes to have run for the element, since font, colour and angle come
// from the pushed context and not from `attributes`.
bool CSkinUIElementsHandler::ApplyTextAttributes(Graphics::CTextDrawer& drawer, const CAttributes& attributes)
{
    drawer.SetFitFlagsHV(false, false);
    drawer.SetRenderingScale(GetContainerBackingScaleFactor());
    drawer.SetFont(GetFont());
    drawer.SetTextColor(FromRGB(GetTextColor()));

    const char* background = attributes.GetValue("background_color");
    const bool filled = background != nullptr && *background != '\0';
    if (filled)
        drawer.SetBackgroundColor(Containers::GetColorAttribute(attributes, "background_color", Core::CColor()));
    drawer.SetSingleLine(!filled);

    if (const int letterCase = Containers::GetChoiceAttribute(attributes, "text_transform", kTextTransformChoices, -1);
        letterCase >= 0)
        drawer.SetLetterCase(letterCase);
    if (const int fit = Containers::GetChoiceAttribute(attributes, "fit_text", kFitTextChoices, -1); fit >= 0)
        drawer.SetFitMode(fit);

    Graphics::STextOptions options;
    options.flags = 0;
    if (!Containers::IsAttributeTrue(attributes, "multiline"))
        options.flags |= Graphics::STextOptions::kSingleLine;
    if (Containers::IsAttributeTrue(attributes, "word_break"))
        options.flags |= Graphics::STextOptions::kWordBreak;
    options.horizontalAlignment = Containers::GetChoiceAttribute(attributes, "text_h_align", kTextHAlignChoices, 1);
    options.verticalAlignment = Containers::GetChoiceAttribute(attributes, "text_v_align", kTextVAlignChoices, 1);
    options.angle = GetFontEscapement();
    drawer.SetTextOptions(options);

    bool result = ExposeFontObjects(drawer, attributes, GetPixelScaleFactor());
    const Core::CCharString textColor = GetSubObjectName(attributes, "text_color");
    // The call stands to the left of && so that it runs even when an earlier step failed. The
    // background below does the same.
    if (!textColor.IsEmpty())
        result = ExposeColorComponents(drawer, false, textColor.GetString(), attributes) && result;
    if (filled) {
        const Core::CCharString backgroundColor = GetSubObjectName(attributes, "background_color");
        if (!backgroundColor.IsEmpty())
            result = ExposeColorComponents(drawer, true, backgroundColor.GetString(), attributes) && result;
    }
    return result;
}

// Has to follow ApplyTextAttributes, which sets the fit flags and the text options anew and would
// undo the changes made here. A side without a number is taken from the text's layout: width 100
// at scale 1.5 wraps at 150 pixels, and the height follows from the lines.
void CSkinUIElementsHandler::ApplyTextSizeAttributes(Graphics::CTextDrawer& drawer, const CAttributes& attributes,
                                                     bool& widthFixed, bool& heightFixed)
{
    const double w = Containers::GetStrictDoubleAttribute(attributes, "width", -1.0);
    const double h = Containers::GetStrictDoubleAttribute(attributes, "height", -1.0);
    const char* widthText = attributes.GetValue("width");
    const char* heightText = attributes.GetValue("height");
    const bool noWidth = widthText == nullptr || *widthText == '\0';
    const bool noHeight = heightText == nullptr || *heightText == '\0';
    if (noWidth) {
        // Without a width there is nothing to wrap against.
        Graphics::STextOptions options = drawer.GetTextOptions();
        // Cleared before ComputeTextLayout, so the measured size is that of unwrapped text. The
        // other flags stay.
        options.flags &= uint8_t(~Graphics::STextOptions::kWordBreak);
        drawer.SetTextOptions(options);
    }
    drawer.SetFitFlagsHV(noWidth, noHeight);
    const double scale = GetPixelScaleFactor();
    // Scaled sizes go through the checked conversion: "1e300" is no size.
    const int width = w != -1.0 ? Graphics::RoundToPixels(w * scale) : -1;
    Core::C2DSize size = drawer.ComputeTextLayout(width, nullptr);
    if (h != -1.0)
        size.height = Graphics::RoundToPixels(h * scale);
    if (w != -1.0)
        size.width = width;
    drawer.SetSize(size);
    widthFixed = w != -1.0;
    heightFixed = h != -1.0;
}

// Takes the first candidate that has a native handle, from the nearest outwards: the container's
// window, the root's native parent, the skin's host widget. One without a handle is passed over,
// and the skin's own factor, or 1.0 without a skin, is the last resort.
double CSkinUIElementsHandler::GetContainerBackingScaleFactor() const
{
    if (GUI::IWindow* window = GetContainerLevel().window; window != nullptr && window->GetNativeHandle())
        return window->GetScaleFactor();
    if (GUI::IWidget* parent = m_root.containerLevel.nativeParent; parent != nullptr && parent->GetNativeHandle())
        return parent->GetScaleFactor();
    if (m_skinHostWidget != nullptr && m_skinHostWidget->GetNativeHandle())
        return m_skinHostWidget->GetScaleFactor();
    return m_skinUI != nullptr ? m_skinUI->GetBackingScaleFactor() : 1.0;
}

} // namespace Orrin::AppEngine
