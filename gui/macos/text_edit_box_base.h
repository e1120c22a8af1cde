// The platform's single-line text field over a text value of the data
// model, edited with the edit-gesture protocol: typing begins a capture, the
// value is set on every keystroke (change on type) or when editing ends, and
// the capture ends with the editing. Changes of the value refresh the field.
#pragma once

#include <cstdint>

#include "core/events/event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "graphics/font.h"
#include "gui/macos/widget.h"

namespace Orrin::GUI::Widgets {

class CTextEditBoxClassMethods;

class CTextEditBoxBase : public CWidget
{
public:
    using TextValue = DataModel::TICaptureValue<const char*>;
    // The view variable that points to the box.
    static constexpr const char* kBoxVariable = "m_GUISysTextEditBoxBaseMember";

    // The value is not owned and must outlive the box.
    explicit CTextEditBoxBase(TextValue* value);
    ~CTextEditBoxBase() override;

    bool DoCreate(IWidget* parent) override;
    // The widget's own invalidation, then the field takes the value's text
    // when it differs.
    void Invalidate() override;
    Class CreateObjCClass(Class superclass, const char* className) override;
    void OnNativeEvent(Private::COSXNativeNSEvent& event) override;

    TextValue* GetTextValue() { return m_value; }
    void SetChangeOnType(bool changeOnType) { m_changeOnType = changeOnType; }
    bool IsChangeOnType() const { return m_changeOnType; }
    void SetBordered(bool bordered);
    bool IsBordered() const { return m_bordered; }
    uint32_t GetTextColor() const { return m_textColor; }
    uint32_t GetBackgroundColor() const { return m_backgroundColor; }
    uint32_t GetEditBackgroundColor() const { return m_editBackgroundColor; }
    // Colours are 24-bit RGB, red in the lowest byte; an unchanged colour
    // sends nothing.
    void SetTextColor(uint32_t rgb);
    void SetBackgroundColor(uint32_t rgb);
    // Stored only: the platform has no separate editing background.
    void SetEditBackgroundColor(uint32_t rgb) { m_editBackgroundColor = rgb; }
    void SetFont(const Graphics::IFont& font);
    // Follows the field's font; null when neither the field nor the box has
    // one.
    Graphics::IFont* GetFont();
    // Selects all text and starts editing.
    void SelectText();
    // Raised when Return or Enter is released in the field.
    Core::IEventProvider& GetEnterEvent() { return m_enterEvent; }

private:
    friend class CTextEditBoxClassMethods;

    void OnBeginEditing();
    void OnTextChanged();
    void OnEndEditing();
    BOOL PerformKeyEquivalent(id self, SEL selector, id event);
    // The field's text; null when it has none.
    const char* FieldText() const;
    void SendColor(const char* setter, uint32_t rgb);

    TextValue* m_value;
    Core::TCommandListener<Core::TCommand<CTextEditBoxBase>> m_valueListener;
    bool m_refreshing = false;
    bool m_changeOnType = true;
    Core::CEventProvider m_enterEvent;
    uint32_t m_textColor;
    uint32_t m_backgroundColor;
    uint32_t m_editBackgroundColor;
    Graphics::IFont* m_font = nullptr;
    bool m_bordered = true;
    bool m_edited = false;
};

} // namespace Orrin::GUI::Widgets
