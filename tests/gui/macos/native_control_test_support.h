// Helpers for the tests of the native controls: a font of any size in
// fractions of a point, and reading back what a control was told.
#pragma once

#include <string>

#include "graphics/default_fonts.h"
#include "graphics/font.h"
#include "platform/cocoa/driver.h"
#include "platform/corefoundation/cf_base.h"
#include "tests/gui/macos/native_widget_test_support.h"

namespace Orrin::GUI::Testing {

// A platform font of the given size; clones share the size.
class CSizedFont : public Graphics::IFont
{
public:
    explicit CSizedFont(double size)
        : m_size(size), m_font(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, size, nullptr))
    {
    }
    ~CSizedFont() override { CFRelease(m_font); }
    // Off the default font's size by the points given.
    static CSizedFont OffDefault(double delta)
    {
        return CSizedFont(Graphics::GetDefaultFont()->GetFontSize(nullptr) + delta);
    }

    Graphics::IFontDescription& GetDescription() override { return m_description; }
    const Graphics::IFontDescription& GetDescription() const override { return m_description; }
    double GetFontSize(CGContextRef) const override { return m_size; }
    IFont* Clone() const override { return new CSizedFont(m_size); }
    CTFontRef GetNativeFont() override { return m_font; }
    CTFontRef GetNativeFont() const override { return m_font; }
    void SetFont(const IFont&) override {}
    void SetDescription(const Graphics::IFontDescription&) override {}

private:
    double m_size;
    CTFontRef m_font;
    Graphics::CFontDescription m_description;
};

inline std::string Property(id control, const char* name)
{
    return StandIn::Cocoa::GetControlProperty(control, name);
}

inline id NativeFontObject(const Graphics::IFont* font)
{
    return static_cast<id>(const_cast<void*>(static_cast<const void*>(font->GetNativeFont())));
}

} // namespace Orrin::GUI::Testing
