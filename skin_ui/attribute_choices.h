// The words of the enumerated attributes several elements read, and what each
// stands for; the skin reference lists them from here.
#pragma once

#include "core/containers/named_attribute_functions.h"

namespace Orrin::AppEngine {

// "orientation": the axis a slider, meter or knob drag runs along.
inline constexpr int kVertical = 0;
inline constexpr int kHorizontal = 1;
inline constexpr Containers::SAttributeChoice kOrientationChoices[] = {{"vertical", kVertical},
                                                                       {"horizontal", kHorizontal}};
// "image_orientation": how a strip's frames are laid out in its image, the
// values the strip drawers take (1 stacked top to bottom, 0 side by side).
inline constexpr Containers::SAttributeChoice kStripOrientationChoices[] = {{"vertical", 1}, {"horizontal", 0}};
// "reset_modifier_key": the key that, held with a click, resets a control.
inline constexpr int kAltModifier = 0;
inline constexpr int kCtrlModifier = 3;
inline constexpr Containers::SAttributeChoice kResetModifierChoices[] = {{"alt", kAltModifier},
                                                                         {"ctrl", kCtrlModifier}};

inline bool IsHorizontalAttribute(const Containers::IConstNamedAttributes& attributes)
{
    return Containers::GetChoiceAttribute(attributes, "orientation", kOrientationChoices, kVertical) == kHorizontal;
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
