// Fonts as widgets and text drawers hold them: a description realised as a
// CoreText font. CFont owns its platform font and makes it again, when first
// needed, after its description changes.
#pragma once

#include "core/events/notify.h"
#include "core/command.h"
#include "graphics/font_description.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/coregraphics/ct_font.h"

namespace Orrin::Graphics {

class IFont
{
public:
    virtual IFontDescription& GetDescription() = 0;
    virtual const IFontDescription& GetDescription() const = 0;
    // The platform font's size in points; the context is not used.
    virtual double GetFontSize(CGContextRef context) const = 0;
    // A new font of the same class with a copy of the description.
    virtual IFont* Clone() const = 0;
    // Not owned by the caller; null when the platform has no such font.
    virtual CTFontRef GetNativeFont() = 0;
    virtual CTFontRef GetNativeFont() const = 0;
    virtual ~IFont() = default;
    virtual void SetFont(const IFont& other) = 0;
    virtual void SetDescription(const IFontDescription& description) = 0;
};

class CFont : public IFont
{
public:
    explicit CFont(const IFontDescription& description);
    // Takes ownership of the font; the description is filled from it.
    explicit CFont(CTFontRef font);
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;
    ~CFont() override;

    IFontDescription& GetDescription() override { return m_description; }
    const IFontDescription& GetDescription() const override { return m_description; }
    double GetFontSize(CGContextRef context) const override;
    IFont* Clone() const override;
    CTFontRef GetNativeFont() override;
    CTFontRef GetNativeFont() const override;
    void SetFont(const IFont& other) override { m_description.Assign(other.GetDescription()); }
    void SetDescription(const IFontDescription& description) override { m_description.Assign(description); }

    // Releases the owned font and takes this one; null assigns the default
    // description.
    void SetNativeFont(CTFontRef font);
    // Hands the font, made if needed, to the caller; none is kept.
    CTFontRef DetachNativeFont();

private:
    void OnDescriptionChanged() { m_dirty = true; }

    mutable CTFontRef m_font = nullptr;
    mutable bool m_dirty = true;
    Core::TCommandListener<Core::TCommand<CFont>> m_listener{&CFont::OnDescriptionChanged, this};
    CFontDescription m_description;
};

} // namespace Orrin::Graphics
