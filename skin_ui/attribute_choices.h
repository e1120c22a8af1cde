// The words of the enumerated attributes several elements read, and what each
// stands for; the skin reference lists them from here.
#pragma once

#include "core/align.h"
#include "core/containers/named_attribute_functions.h"
#include "graphics/font_description.h"
#include "graphics/text_drawer.h"

namespace Orrin::AppEngine {

// "orientation": the axis a slider, meter or knob drag runs along, or a graph
// lies along.
inline constexpr int kVertical = 0;
inline constexpr int kHorizontal = 1;
inline constexpr Containers::SAttributeChoice kOrientationChoices[] = {{"vertical", kVertical},
                                                                       {"horizontal", kHorizontal}};
// "image_orientation": how a strip's frames are laid out in its image, the
// values the strip drawers take (1 stacked top to bottom, 0 side by side).
inline constexpr Containers::SAttributeChoice kStripOrientationChoices[] = {{"vertical", 1}, {"horizontal", 0}};
// "h_align", "v_align": where a layout cell places the element in its space.
inline constexpr Containers::SAttributeChoice kHAlignChoices[] = {
    {"left", Core::Align::kLeft}, {"center", Core::Align::kHCenter}, {"right", Core::Align::kRight}};
inline constexpr Containers::SAttributeChoice kVAlignChoices[] = {
    {"top", Core::Align::kTop}, {"center", Core::Align::kVCenter}, {"bottom", Core::Align::kBottom}};
// "font_weight", "font_style", "font_quality": read with the inherited font's
// value as the default, so that a missing one keeps it.
inline constexpr Containers::SAttributeChoice kFontWeightChoices[] = {{"normal", Graphics::kFontWeightNormalValue},
                                                                      {"bold", Graphics::kFontWeightBoldValue}};
inline constexpr Containers::SAttributeChoice kFontStyleChoices[] = {{"normal", 0}, {"italic", 1}};
inline constexpr Containers::SAttributeChoice kFontQualityChoices[] = {
    {"default", Graphics::kFontQualityDefault},
    {"anti_alias", Graphics::kFontQualityAntiAlias},
    {"cleartype", Graphics::kFontQualityClearType},
    {"no_anti_alias", Graphics::kFontQualityNoAntiAlias}};
// "font_size_mode": whether a font size measures the character or its cell;
// the inherited mode when not given.
inline constexpr Containers::SAttributeChoice kFontSizeModeChoices[] = {{"cell", 0}, {"character", 1}};
// "text_decoration", "text_transform", "fit_text": a text's underline, letter
// case and what a text too long for its box does; left as inherited (none)
// when not given.
inline constexpr Containers::SAttributeChoice kTextDecorationChoices[] = {{"none", 0}, {"underline", 1}};
inline constexpr Containers::SAttributeChoice kTextTransformChoices[] = {
    {"lowercase", Graphics::CTextDrawer::kCaseLower}, {"uppercase", Graphics::CTextDrawer::kCaseUpper}};
inline constexpr Containers::SAttributeChoice kFitTextChoices[] = {
    {"truncate", 1}, {"ellipsis", 2}, {"abbreviate", 3}};
// "text_h_align", "text_v_align": where a text lies in its box.
inline constexpr Containers::SAttributeChoice kTextHAlignChoices[] = {{"left", 0}, {"center", 1}, {"right", 2}};
inline constexpr Containers::SAttributeChoice kTextVAlignChoices[] = {{"top", 0}, {"center", 1}, {"bottom", 2}};
// "reset_modifier_key": the key that, held with a click, resets a control.
inline constexpr int kAltModifier = 0;
inline constexpr int kCtrlModifier = 3;
inline constexpr Containers::SAttributeChoice kResetModifierChoices[] = {{"alt", kAltModifier},
                                                                         {"ctrl", kCtrlModifier}};

inline bool IsHorizontalAttribute(const Containers::IConstNamedAttributes& attributes)
{
    return Containers::GetChoiceAttribute(attributes, "orientation", kOrientationChoices, kVertical) == kHorizontal;
}

// The graphs, scales and rulers lie horizontally unless told.
inline bool IsVerticalAttribute(const Containers::IConstNamedAttributes& attributes)
{
    return Containers::GetChoiceAttribute(attributes, "orientation", kOrientationChoices, kHorizontal) == kVertical;
}

inline int ResetModifierAttribute(const Containers::IConstNamedAttributes& attributes)
{
    return Containers::GetChoiceAttribute(attributes, "reset_modifier_key", kResetModifierChoices, kAltModifier);
}

inline int StripOrientationAttribute(const Containers::IConstNamedAttributes& attributes)
{
    return Containers::GetChoiceAttribute(attributes, "image_orientation", kStripOrientationChoices, 1);
}

} // namespace Orrin::AppEngine
