#include "script/gui/graphics_script_holders.h"

#include <mutex>
#include <unordered_map>

#include "graphics/current_draw_surface.h"

namespace Orrin::Graphics {

namespace {

class CInertDrawSurfaceParts final : public IDrawSettings,
                                     public IDrawPath,
                                     public IDrawPatternSelect,
                                     public IDrawTransform,
                                     public IDrawClipping,
                                     public IDrawFont,
                                     public IDrawPatternFactory
{
public:
    void SetAntialias(int) override {}
    void SetBlendMode(BlendMode) override {}
    void SetFillRule(int) override {}
    void SetTolerance(double) override {}
    void SetLineWidth(double) override {}
    void SetLineCap(int) override {}
    void SetLineJoin(int) override {}
    void SetDash(const double*, int, double) override {}

    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void CurveTo(double, double, double, double, double, double) override {}
    void Arc(double, double, double, double, double) override {}
    void ArcNegative(double, double, double, double, double) override {}
    void Rectangle(double, double, double, double) override {}
    void RelMoveTo(double, double) override {}
    void RelLineTo(double, double) override {}
    void RelCurveTo(double, double, double, double, double, double) override {}
    void Text(const char*) override {}
    void NewSubPath() override {}
    void Close() override {}
    void Clear() override {}
    std::array<double, 4> GetExtents() const override { return {}; }

    void SetRGB(double, double, double) override {}
    void SetRGBA(double, double, double, double) override {}
    void SetBitmap(const IBitmap&, double, double, PatternExtend, PatternFilter) override {}

    void Translate(double, double) override {}
    void Scale(double, double) override {}
    void Rotate(double) override {}

    Geometry::Rectangle<double> GetClipExtents() const override { return {}; }
    Containers::IConstIterator<Geometry::Rectangle<double>>* GetClipRectangles() const override { return nullptr; }
    bool IsInClip(double, double) const override { return false; }

    CTextExtents GetTextExtents(const char*, TextExtentMode) override { return {}; }
    Geometry::Point GetTextSize(const char*, TextExtentMode) override { return {}; }
    void SelectFontFace(const char*, FontSlant, FontWeight) override {}
    void SetFontSize(double) override {}
    void SetFont(CTFontRef) override {}
    void SetFont(const IFont*) override {}

    IDrawPattern* NewRGB(double, double, double) override { return nullptr; }
    IDrawPattern* NewRGBA(double, double, double, double) override { return nullptr; }
    IDrawPattern* NewBitmapPattern(const IBitmap&, double, double) override { return nullptr; }
    IGradientDrawPattern* NewLinearGradient(double, double, double, double) override { return nullptr; }
    IGradientDrawPattern* NewRadialGradient(double, double, double, double, double, double) override
    {
        return nullptr;
    }
};

// Stateless, so one serves every thread.
CInertDrawSurfaceParts s_inertParts;

// The links of owned surfaces by their pattern factories: a factory reached
// through a view reference after its surface has gone is found in no entry,
// and the factory functions leave it alone.
std::mutex s_ownedLinksLock;
std::unordered_map<const IDrawPatternFactory*, CScriptSurfaceLink*> s_ownedLinks;

} // namespace

CScriptSurfaceLink* CScriptSurfaceLink::Own(IDrawSurface* surface)
{
    if (!surface)
        return nullptr;
    auto* link = new CScriptSurfaceLink(surface, true);
    std::lock_guard lock(s_ownedLinksLock);
    s_ownedLinks[&surface->GetPatterns()] = link;
    return link;
}

CScriptSurfaceLink* CScriptSurfaceLink::Borrow(IDrawSurface* surface)
{
    return surface ? new CScriptSurfaceLink(surface, false) : nullptr;
}

CScriptSurfaceLink* CScriptSurfaceLink::FindByFactory(IDrawPatternFactory* factory)
{
    if (!factory)
        return nullptr;
    {
        std::lock_guard lock(s_ownedLinksLock);
        if (auto found = s_ownedLinks.find(factory); found != s_ownedLinks.end())
        {
            found->second->AddRef();
            return found->second;
        }
    }
    IDrawSurface* current = GetCurrentDrawSurface();
    if (current && &current->GetPatterns() == factory)
        return Borrow(current);
    return nullptr;
}

CScriptSurfaceLink::~CScriptSurfaceLink()
{
    if (!m_owned)
        return;
    {
        std::lock_guard lock(s_ownedLinksLock);
        auto found = s_ownedLinks.find(&m_surface->GetPatterns());
        if (found != s_ownedLinks.end() && found->second == this)
            s_ownedLinks.erase(found);
    }
    delete m_surface;
}

void CScriptSurfaceLink::Release()
{
    if (--m_references == 0)
        delete this;
}

IDrawSurface* CScriptSurfaceLink::GetSurface() const
{
    if (m_owned || GetCurrentDrawSurface() == m_surface)
        return m_surface;
    return nullptr;
}

void BitmapWrapper::Release()
{
    if (--references == 0)
    {
        delete bitmap;
        delete this;
    }
}

int BitmapWrapper::GetWidth() const
{
    return bitmap ? bitmap->GetSize().width : 0;
}

int BitmapWrapper::GetHeight() const
{
    return bitmap ? bitmap->GetSize().height : 0;
}

DrawSurfaceWrapper* BitmapWrapper::BuildContext()
{
    CScriptSurfaceLink* link = CScriptSurfaceLink::Own(bitmap ? bitmap->CreateDrawSurface() : nullptr);
    return link ? new DrawSurfaceWrapper(link) : nullptr;
}

DrawSurfaceWrapper::~DrawSurfaceWrapper()
{
    m_link->Release();
}

void DrawSurfaceWrapper::Release()
{
    if (--m_references == 0)
        delete this;
}

IDrawSettings& DrawSurfaceWrapper::GetSettings()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetSettings() : s_inertParts;
}

IDrawPath& DrawSurfaceWrapper::GetPath()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetPath() : s_inertParts;
}

IDrawPatternSelect& DrawSurfaceWrapper::GetSource()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetSource() : s_inertParts;
}

IDrawPatternSelect& DrawSurfaceWrapper::GetMask()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetMask() : s_inertParts;
}

IDrawTransform& DrawSurfaceWrapper::GetTransform()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetTransform() : s_inertParts;
}

IDrawClipping& DrawSurfaceWrapper::GetClipping()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetClipping() : s_inertParts;
}

IDrawFont& DrawSurfaceWrapper::GetFont()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetFont() : s_inertParts;
}

IDrawPatternFactory& DrawSurfaceWrapper::GetPatterns()
{
    IDrawSurface* surface = m_link->GetSurface();
    return surface ? surface->GetPatterns() : s_inertParts;
}

void DrawSurfaceWrapper::Paint()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->Paint();
}

void DrawSurfaceWrapper::PaintWithAlpha(double alpha)
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->PaintWithAlpha(alpha);
}

void DrawSurfaceWrapper::PaintWithMask()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->PaintWithMask();
}

void DrawSurfaceWrapper::StrokePath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->StrokePath();
}

void DrawSurfaceWrapper::FillPath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->FillPath();
}

void DrawSurfaceWrapper::ClipWithPath()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->ClipWithPath();
}

void DrawSurfaceWrapper::WriteText(const std::string& text)
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->WriteText(text.c_str());
}

void DrawSurfaceWrapper::SaveState()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->SaveState();
}

void DrawSurfaceWrapper::RestoreState()
{
    if (IDrawSurface* surface = m_link->GetSurface())
        surface->RestoreState();
}

DrawPatternWrapper::~DrawPatternWrapper()
{
    delete m_pattern;
    m_link->Release();
}

void DrawPatternWrapper::Release()
{
    if (--m_references == 0)
        delete this;
}

void DrawPatternWrapper::SelectAsSource()
{
    if (m_link->GetSurface())
        m_pattern->SelectAsSource();
}

void DrawPatternWrapper::SelectAsMask()
{
    if (m_link->GetSurface())
        m_pattern->SelectAsMask();
}

void DrawPatternWrapper::SetExtend(PatternExtend extend)
{
    m_pattern->SetExtend(extend);
}

void DrawPatternWrapper::SetFilter(PatternFilter filter)
{
    m_pattern->SetFilter(filter);
}

void GradientDrawPatternWrapper::AddColorStopRGB(double offset, double r, double g, double b)
{
    m_gradient->AddColorStopRGB(offset, r, g, b);
}

void GradientDrawPatternWrapper::AddColorStopRGBA(double offset, double r, double g, double b, double a)
{
    m_gradient->AddColorStopRGBA(offset, r, g, b, a);
}

} // namespace Orrin::Graphics
