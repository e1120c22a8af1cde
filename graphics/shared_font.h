// The usual font: it borrows its platform font from a font manager instead
// of owning one, so that every text element with the same look shares one
// CoreText object. A changed description takes effect when the font is next
// asked for: the old font goes back under the description it was borrowed
// with, and a new one is borrowed.
#pragma once

#include "graphics/font.h"
#include "graphics/font_manager.h"

namespace Orrin::Graphics {

class CSharedFont : public IFont
{
public:
    explicit CSharedFont(CFontManager* manager);
    CSharedFont(CFontManager* manager, const IFontDescription& description);
    CSharedFont(const CSharedFont& other);
    CSharedFont& operator=(const CSharedFont&) = delete;
    ~CSharedFont() override;

    IFontDescription& GetDescription() override { return m_description; }
    const IFontDescription& GetDescription() const override { return m_description; }
    double GetFontSize(CGContextRef context) const override;
    IFont* Clone() const override { return new CSharedFont(*this); }
    CTFontRef GetNativeFont() override;
    CTFontRef GetNativeFont() const override;
    void SetFont(const IFont& other) override { m_description.Assign(other.GetDescription()); }
    void SetDescription(const IFontDescription& description) override { m_description.Assign(description); }

    void SetDescriptionFrom(const IFont& other) { SetFont(other); }

private:
    void OnDescriptionChanged() { m_dirty = true; }

    CFontDescription m_description;
    CFontManager* m_manager;
    mutable CTFontRef m_font = nullptr;
    mutable bool m_borrowed = false;
    mutable CFontDescription m_borrowedDescription;
    mutable bool m_dirty = true;
    Core::TCommandListener<Core::TCommand<CSharedFont>> m_listener{&CSharedFont::OnDescriptionChanged, this};
};

} // namespace Orrin::Graphics
