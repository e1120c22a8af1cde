/*
 * Lets a skin read and change the font and colours of text-drawing targets through model objects.
 * Small adapters turn a font property or one colour channel into a getter and setter pair, and the
 * expose functions wrap those pairs in parameters and strings, add metadata and register them.
 * Objects the skin does not ask for are skipped, and a failure on one object does not stop the
 * rest. The adapters keep plain pointers to their targets and are owned by the model, so a target
 * must outlive any use of its objects.
 */
#include "skin_ui/text_objects.h"

#include <cmath>
#include <memory>

#include "core/containers/named_attributes.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/font.h"
#include "graphics/text_drawer.h"
#include "gui/macos/button.h"
#include "gui/macos/drop_down_list_widget_base.h"
#include "gui/macos/text_edit_box_base.h"
#include "skin_ui/script_canvas_graphics.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {

template <typename T>
double FontWrapper<T>::GetSize() const
{
    // The font stores scaled pixels while the skin sees unscaled ones: at a scale of 2, a stored
    // 24 reads as 12. A zero scale returns the stored size, avoiding the division, and no font
    // reads as 0.
    const int size = target->GetFont() != nullptr ? target->GetFont()->GetDescription().GetSize() : 0;
    return scale != 0.0 ? double(Graphics::RoundToPixels(size / scale)) : double(size);
}

template <typename T>
void FontWrapper<T>::SetSize(double size)
{
    if (target->GetFont() == nullptr)
        return;
    // The font is changed on a copy and handed back whole, so the target learns of the change
    // through its own setter. The copy is destroyed on return, so the target must not keep a
    // reference to it. The other font setters work the same way.
    std::unique_ptr<Graphics::IFont> font(target->GetFont()->Clone());
    Graphics::IFontDescription& description = font->GetDescription();
    // The inverse of GetSize: writing 12 at a scale of 2 stores 24. The size unit is kept.
    description.SetSize(Graphics::RoundToPixels(size * scale), description.GetSizeUnit());
    target->SetFont(*font);
}

template <typename T>
double FontWrapper<T>::GetStyle() const
{
    return target->GetFont() != nullptr && target->GetFont()->GetDescription().IsItalic() ? 1.0 : 0.0;
}

template <typename T>
void FontWrapper<T>::SetStyle(double italic)
{
    if (target->GetFont() == nullptr)
        return;
    std::unique_ptr<Graphics::IFont> font(target->GetFont()->Clone());
    font->GetDescription().SetItalic(italic != 0.0);
    target->SetFont(*font);
}

template <typename T>
double FontWrapper<T>::GetWeight() const
{
    // Weight is shown as a switch: 700 and above reads as bold, so 700 gives 1 and 600 gives 0.
    return target->GetFont() != nullptr && target->GetFont()->GetDescription().GetWeight() > 699 ? 1.0 : 0.0;
}

template <typename T>
void FontWrapper<T>::SetWeight(double bold)
{
    if (target->GetFont() == nullptr)
        return;
    std::unique_ptr<Graphics::IFont> font(target->GetFont()->Clone());
    // Any nonzero value selects the bold weight. Writing 0 selects the normal one, so an
    // in-between weight such as 600 is not preserved.
    font->GetDescription().SetWeight(bold != 0.0 ? Graphics::kFontWeightBoldValue : Graphics::kFontWeightNormalValue);
    target->SetFont(*font);
}

template <typename T>
const char* FontWrapper<T>::GetFace() const
{
    return target->GetFont() != nullptr ? target->GetFont()->GetDescription().GetFaceName() : "";
}

template <typename T>
void FontWrapper<T>::SetFace(const char* face)
{
    if (target->GetFont() == nullptr)
        return;
    std::unique_ptr<Graphics::IFont> font(target->GetFont()->Clone());
    // A null face becomes an empty name, so the description never receives null.
    font->GetDescription().SetFaceName(face != nullptr ? face : "");
    target->SetFont(*font);
}

// The member definitions are in this source file, so each target type used elsewhere needs an
// instantiation here. A new type must offer GetFont and SetFont.
template class FontWrapper<Graphics::CTextDrawer>;
template class FontWrapper<GUI::Widgets::CTextEditBoxBase>;
template class FontWrapper<GUI::Widgets::CDropDownListWidgetBase>;
template class FontWrapper<GUI::Widgets::CButton>;
template class FontWrapper<CScriptCanvasGraphics>;

CColorComponent::CColorComponent(Graphics::CTextDrawer* drawer, bool background, int shift)
    : m_get([drawer, background] {
          const uint32_t packed = background ? drawer->GetBackgroundColor() : drawer->GetTextColor();
          // The packed colour has red in its lowest byte, then green, then blue: 0xFF8040 gives
          // red 0x40, green 0x80 and blue 0xFF. The drawer is captured as a plain pointer and read
          // anew at each call.
          return Core::CColor(uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16));
      }),
      m_set([drawer, background](const Core::CColor& color) {
          if (background)
              drawer->SetBackgroundColor(color);
          else
              drawer->SetTextColor(color);
      }),
      m_shift(shift)
{
}

double CColorComponent::Get() const
{
    const Core::CColor color = m_get();
    // The shift names the channel: 0 is red, 8 is green and any other value is blue. Set must use
    // the same mapping.
    const uint8_t byte = m_shift == 0 ? color.r : m_shift == 8 ? color.g : color.b;
    return double(float(byte) * (1.0f / 255.0f));
}

void CColorComponent::Set(double value)
{
    // The whole colour is read, one channel replaced and the result written back, so the other two
    // keep their current values even if they changed since the last call.
    Core::CColor color = m_get();
    const uint8_t byte = ToByte(value);
    (m_shift == 0 ? color.r : m_shift == 8 ? color.g : color.b) = byte;
    m_set(color);
}

uint8_t CColorComponent::ToByte(double value)
{
    double x = value * 255.0;
    // Written as a negation so that NaN, which fails every comparison, also becomes 0. Clamping
    // has to come before the cast, since converting an out-of-range double to a byte is undefined.
    if (!(x >= 0.0))
        x = 0.0;
    if (x > 255.0)
        x = 255.0;
    // Adding a half before truncation rounds to nearest: 0.5 becomes 127.5, then 128, which Get
    // reads back as about 0.502. The upper limit of 255 still truncates to 255.
    return uint8_t(x + 0.5);
}

namespace {

using NumberConverter = DataModel::DefaultGetValueConverter<double, double, double>;
using TextConverter = DataModel::DefaultGetValueConverter<const char*, const char*, const char*>;
// A model parameter whose value is read and written through two member functions of Target; the
// target is held by pointer and has to outlive it.
template <typename Target>
using TNumberParam = DataModel::TCaptureValueWrapper<Target, DataModel::Objects::IConstParamInfo,
                                                     DataModel::Objects::CParamInfo, double, double, NumberConverter>;
template <typename Target>
using TTextString = DataModel::TCaptureValueWrapper<Target, DataModel::Objects::IConstStringInfo,
                                                    DataModel::Objects::CStringInfo, const char*, const char*,
                                                    TextConverter>;

} // namespace

// The font objects of a drawer or of an edit box: the same objects over the
// target's own font getter and setter.
template <typename T>
static bool ExposeFontObjectsOf(CSkinUIElementsHandler& handler, T& target, const Containers::IConstNamedAttributes& attributes,
                                double scale)
{
    // Without a skin there is no model to publish into, which is not an error.
    if (handler.GetSkinUI() == nullptr)
        return true;
    using CWrapper = FontWrapper<T>;
    CSkinModelFactory& factory = handler.GetModelFactory();
    ISkinModel& model = handler.GetSkinUI()->GetSkinModel();
    ISkinModelExposure* required = factory.GetRequiredObjects();
    CWrapper* wrapper = nullptr;
    // One wrapper serves all the font objects of a target. It is made at the first object the skin
    // wants, so a target with none costs nothing, and it is given to the model at once, so no path
    // here has to delete it.
    const auto getWrapper = [&] {
        if (wrapper == nullptr) {
            wrapper = new CWrapper(&target, scale);
            model.AddOwnedObject(wrapper);
        }
        return wrapper;
    };
    bool result = true;
    // Each row pairs a property with its range and accessors. A row with an enumeration shows
    // words for its values: 0 is "Normal" and 1 is "Italic" or "Bold". The size row has none and
    // is shown as a whole number.
    const struct
    {
        const char* property;
        const char* name;
        unsigned type;
        double max;
        double (CWrapper::*get)() const;
        void (CWrapper::*set)(double);
        const char* enumeration;
    } params[] = {
        {"font_size", "Font Size", DataModel::Objects::kParamTypeContinuous, 1638.0, &CWrapper::GetSize,
         &CWrapper::SetSize, nullptr},
        {"font_style", "Font Style", DataModel::Objects::kParamTypeInteger, 1.0, &CWrapper::GetStyle,
         &CWrapper::SetStyle, "Normal;Italic"},
        {"font_weight", "Font Weight", DataModel::Objects::kParamTypeInteger, 1.0, &CWrapper::GetWeight,
         &CWrapper::SetWeight, "Normal;Bold"},
    };
    for (const auto& p : params) {
        const Core::CCharString id = handler.GetSubObjectName(attributes, p.property);
        // An empty name means that this object is not to be published.
        if (id.IsEmpty())
            continue;
        CWrapper* wrapped = getWrapper();
        auto* param = new TNumberParam<CWrapper>(wrapped, p.get, p.set);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName(p.name);
        info.SetType(p.type);
        info.SetMin(0.0);
        info.SetMax(p.max);
        // The default is the target's value at publishing time, so the target's initial font has
        // to be set before this runs.
        info.SetDefault((wrapped->*p.get)());
        if (p.enumeration != nullptr)
            info.SetValueToText(new DataModel::Objects::CEnumToText(p.enumeration), true);
        else
            info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"), true);
        // The call stands left of the && so that it runs even after an earlier failure; the other
        // way round, one bad attribute would skip the remaining registrations.
        result = factory.ApplySubParamAttributes(info, attributes, p.property) && result;
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddParam(id.GetString(), registered, required, 1) && result;
    }
    const Core::CCharString faceId = handler.GetSubObjectName(attributes, "font_face");
    // The face is text, so it is registered as a string object instead of a row of the table.
    if (!faceId.IsEmpty()) {
        CWrapper* wrapped = getWrapper();
        auto* face = new TTextString<CWrapper>(wrapped, &CWrapper::GetFace, &CWrapper::SetFace);
        DataModel::Objects::CStringInfo& info = face->GetWritableInfo();
        info.SetName("Font Name");
        info.SetDefaultValue(wrapped->GetFace());
        result = factory.ApplySubObjectMetadataAttributes(info, attributes, "font_face") && result;
        ISkinModel::TPlain<const char*, ISkinModel::StringInfo>* registered = face;
        result = model.AddString(faceId.GetString(), registered, required, 1) && result;
    }
    return result;
}

// The template is local to this source file, so other code reaches it through these overloads, one
// for each target type.
bool CSkinUIElementsHandler::ExposeFontObjects(Graphics::CTextDrawer& drawer, const CAttributes& attributes,
                                               double scale)
{
    return ExposeFontObjectsOf(*this, drawer, attributes, scale);
}

bool CSkinUIElementsHandler::ExposeFontObjects(GUI::Widgets::CTextEditBoxBase& box, const CAttributes& attributes,
                                               double scale)
{
    return ExposeFontObjectsOf(*this, box, attributes, scale);
}

bool CSkinUIElementsHandler::ExposeFontObjects(GUI::Widgets::CDropDownListWidgetBase& list,
                                               const CAttributes& attributes, double scale)
{
    return ExposeFontObjectsOf(*this, list, attributes, scale);
}

bool CSkinUIElementsHandler::ExposeFontObjects(GUI::Widgets::CButton& button, const CAttributes& attributes,
                                               double scale)
{
    return ExposeFontObjectsOf(*this, button, attributes, scale);
}

bool CSkinUIElementsHandler::ExposeFontObjects(CScriptCanvasGraphics& canvas, const CAttributes& attributes,
                                               double scale)
{
    return ExposeFontObjectsOf(*this, canvas, attributes, scale);
}

bool CSkinUIElementsHandler::ExposeColorComponents(Graphics::CTextDrawer& drawer, bool background, const char* base,
                                                   const CAttributes& attributes)
{
    Graphics::CTextDrawer* target = &drawer;
    // Only the drawer and the text or background choice matter here; the shift of 0 is replaced
    // for each channel by the overload below.
    return ExposeColorComponents(CColorComponent(target, background, 0), base, attributes);
}

bool CSkinUIElementsHandler::ExposeColorComponents(const CColorComponent& color, const char* base,
                                                   const CAttributes& attributes)
{
    if (m_skinUI == nullptr)
        return true;
    ISkinModel& model = m_skinUI->GetSkinModel();
    ISkinModelExposure* required = m_modelFactory.GetRequiredObjects();
    bool result = true;
    static const char* const kNames[] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        // A base of "label.color" gives "label.color.r", "label.color.g" and "label.color.b", each
        // published only if the skin refers to it. Without a set of required objects, none is.
        Core::CCharString id(base);
        id.Append(".");
        id.Append(kNames[i]);
        if (required == nullptr || !required->Matches(id.GetString()))
            continue;
        // Shifts 0, 8 and 16 follow the order of the names and select red, green and blue in Get
        // and Set. Each channel gets its own copy of the accessors, owned by the model because the
        // parameter only points to it.
        auto* component = new CColorComponent(color.WithShift(8 * i));
        model.AddOwnedObject(component);
        auto* param = new TNumberParam<CColorComponent>(component, &CColorComponent::Get, &CColorComponent::Set);
        DataModel::Objects::CParamInfo& info = param->GetWritableInfo();
        info.SetName(kNames[i]);
        info.SetType(DataModel::Objects::kParamTypeContinuous);
        info.SetMin(0.0);
        info.SetMax(1.0);
        // The default is the channel's value now, as a fraction: a byte of 51 gives 0.2.
        info.SetDefault(component->Get());
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f", false, "{value}"), true);
        result = m_modelFactory.ApplySubParamAttributes(info, attributes, kNames[i]) && result;
        ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = param;
        result = model.AddParam(id.GetString(), registered, required, 1) && result;
    }
    // False if any channel's attributes or registration failed; the other channels may still have
    // been published.
    return result;
}

} // namespace Orrin::AppEngine
