// The model objects through which a skin changes a text widget's font and
// colours while it runs.
#pragma once

#include <cstdint>
#include <functional>

#include "core/color.h"
#include "core/ownership.h"
#include "core/text/char_string.h"

namespace Orrin::Graphics {
class CTextDrawer;
} // namespace Orrin::Graphics

namespace Orrin::AppEngine {

// What the font objects of one element read and write. Sizes are seen
// unscaled: `scale` is the element's pixel scale factor. The model owns it;
// the target lives as long as the skin.
template <typename T>
class FontWrapper : public Core::IDestroy
{
public:
    FontWrapper(T* target, double scale) : target(target), scale(scale) {}

    double GetSize() const;
    void SetSize(double size);
    double GetStyle() const;
    void SetStyle(double italic);
    double GetWeight() const;
    void SetWeight(double bold);
    const char* GetFace() const;
    void SetFace(const char* face);

    T* target;
    double scale;
};

// One byte of a colour, seen as 0..1: a drawer's text or background colour,
// or any colour reached through a getter and a setter.
class CColorComponent : public Core::IDestroy
{
public:
    using CGet = std::function<Core::CColor()>;
    using CSet = std::function<void(const Core::CColor&)>;

    // `shift`: 0 red, 8 green, 16 blue, as the drawer packs them.
    CColorComponent(Graphics::CTextDrawer* drawer, bool background, int shift);
    CColorComponent(CGet get, CSet set, int shift) : m_get(std::move(get)), m_set(std::move(set)), m_shift(shift) {}
    double Get() const;
    void Set(double value);
    // The same colour, another byte.
    CColorComponent WithShift(int shift) const { return CColorComponent(m_get, m_set, shift); }

    // The byte a written value stores: limited to the byte range, NaN as 0.
    static uint8_t ToByte(double value);

private:
    CGet m_get;
    CSet m_set;
    int m_shift;
};

} // namespace Orrin::AppEngine
