// How a font looks: face, size and its unit, weight, italic, underline and
// rendering quality. Every setter notifies the change event only when the
// value really changes; holders listen to it to know when to make their
// platform font again.
#pragma once

#include "core/events/event_provider.h"
#include "core/text/char_string.h"

namespace Orrin::Graphics {

// Units of a font size.
inline constexpr int kFontSizeCellPixels = 0;
inline constexpr int kFontSizePoints = 1;

// The skin's font_quality values.
inline constexpr int kFontQualityDefault = 0;
inline constexpr int kFontQualityAntiAlias = 1;
inline constexpr int kFontQualityClearType = 2;
inline constexpr int kFontQualityNoAntiAlias = 3;

inline constexpr int kFontWeightNormalValue = 400;
inline constexpr int kFontWeightBoldValue = 700;

class CFontDescription;

class IFontDescription
{
public:
    virtual void SetFaceName(const char* name) = 0;
    virtual const char* GetFaceName() const = 0;
    virtual void SetSize(int size, int unit) = 0;
    virtual int GetSize() const = 0;
    virtual int GetSizeUnit() const = 0;
    virtual void SetQuality(int quality) = 0;
    virtual int GetQuality() const = 0;
    virtual void SetWeight(int weight) = 0;
    virtual int GetWeight() const = 0;
    virtual void SetItalic(bool italic) = 0;
    virtual bool IsItalic() const = 0;
    virtual void SetUnderline(bool underline) = 0;
    virtual bool IsUnderline() const = 0;
    // A further style flag that nothing interprets: stored, copied, reported.
    virtual void SetStyleFlag(bool flag) = 0;
    virtual bool GetStyleFlag() const = 0;
    virtual ~IFontDescription() = default;
    // Copies nothing when the two descriptions are equal (FontDescriptionsEqual):
    // quality, underline, the style flag or the unit alone are not taken over.
    virtual void Assign(const IFontDescription& other) = 0;
    virtual void Assign(const CFontDescription& other) = 0;

    virtual Core::IEventProvider& GetChangeEventProvider() = 0;
};

// Face names byte for byte, weights, italic flags, and sizes brought to one
// unit: when exactly one of the two is in cell pixels it is converted to
// points as ceil(pixels × 0.75). Not transitive (15 px = 12 pt = 16 px, yet
// 15 px ≠ 16 px): tables of fonts key by FontSizeInPoints instead.
bool FontDescriptionsEqual(const IFontDescription& a, const IFontDescription& b);
// The size in points, cell pixels converted as ceil(pixels × 0.75).
int FontSizeInPoints(const IFontDescription& description);

class CFontDescription : public IFontDescription
{
public:
    CFontDescription() = default;
    // Copies the values, not the listeners.
    CFontDescription(const CFontDescription& other);
    explicit CFontDescription(const IFontDescription& other);
    CFontDescription& operator=(const CFontDescription&) = delete;

    void SetFaceName(const char* name) override;
    const char* GetFaceName() const override { return m_faceName.GetString(); }
    void SetSize(int size, int unit) override;
    int GetSize() const override { return m_size; }
    int GetSizeUnit() const override { return m_sizeUnit; }
    void SetQuality(int quality) override;
    int GetQuality() const override { return m_quality; }
    void SetWeight(int weight) override;
    int GetWeight() const override { return m_weight; }
    void SetItalic(bool italic) override;
    bool IsItalic() const override { return m_italic; }
    void SetUnderline(bool underline) override;
    bool IsUnderline() const override { return m_underline; }
    void SetStyleFlag(bool flag) override;
    bool GetStyleFlag() const override { return m_styleFlag; }
    void Assign(const IFontDescription& other) override;
    void Assign(const CFontDescription& other) override;

    Core::IEventProvider& GetChangeEventProvider() override { return m_changeEvent; }

private:
    void CopyValues(const IFontDescription& other);

    Core::CCharString m_faceName;
    int m_size = 0;
    int m_quality = kFontQualityAntiAlias;
    int m_weight = kFontWeightNormalValue;
    bool m_italic = false;
    bool m_underline = false;
    bool m_styleFlag = false;
    int m_sizeUnit = kFontSizePoints;
    Core::CEventProvider m_changeEvent;
};

} // namespace Orrin::Graphics
