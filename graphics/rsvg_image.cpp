#include "graphics/rsvg_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "graphics/draw_surface.h"
#include "graphics/svg_bitmap.h"

namespace Orrin::Graphics {

namespace {

constexpr double kDotsPerInch = 96.0;

double SizeOrZero(double size)
{
    return std::isfinite(size) && size > 0 ? size : 0.0;
}

bool WithinPixelCaps(double width, double height)
{
    return width <= double(kMaxSVGBitmapSide) && height <= double(kMaxSVGBitmapSide) &&
           width * height <= double(kMaxSVGBitmapPixels);
}

// Runs for every image loader of the process once the image's size is known,
// before any pixels are made. A size of zero makes the loader give up, so an
// image inside a document (a data: URL is all a document made from bytes can
// load) meets the caps an image file meets, and the document draws without it.
gboolean CapLoadedImageSize(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count >= 3 && G_VALUE_HOLDS(&values[0], GDK_TYPE_PIXBUF_LOADER))
    {
        const int width = g_value_get_int(&values[1]);
        const int height = g_value_get_int(&values[2]);
        if (width <= 0 || height <= 0 || !WithinPixelCaps(width, height))
            gdk_pixbuf_loader_set_size(GDK_PIXBUF_LOADER(g_value_get_object(&values[0])), 0, 0);
    }
    return TRUE; // stays installed
}

void InstallImageSizeCap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The signal exists once the class does; the class is kept for good.
        g_type_class_ref(GDK_TYPE_PIXBUF_LOADER);
        const guint signal = g_signal_lookup("size-prepared", GDK_TYPE_PIXBUF_LOADER);
        if (signal != 0)
            g_signal_add_emission_hook(signal, 0, CapLoadedImageSize, nullptr, nullptr);
    });
}

// The size the document states: its absolute width and height, else its
// viewBox's.
void ReadIntrinsicSize(RsvgHandle* handle, double& width, double& height)
{
    width = 0.0;
    height = 0.0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
    {
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength lengthWidth{}, lengthHeight{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lengthWidth, &hasHeight, &lengthHeight,
                                             &hasViewBox, &viewBox);
        width = hasViewBox ? viewBox.width : 0.0;
        height = hasViewBox ? viewBox.height : 0.0;
    }
    width = SizeOrZero(width);
    height = SizeOrZero(height);
}

// Counts the elements a drawing paints: each element once, and for each
// reference to another element (a use's href, a url(#id) in any attribute)
// that element's count again. Stops once past the limit.
class CPaintedElementCount
{
public:
    explicit CPaintedElementCount(xmlNodePtr root)
    {
        Index(root);
    }

    // Saturates at kMaxPaintedElements + 1.
    uint64_t Of(xmlNodePtr node, unsigned depth = 0)
    {
        if (node->type != XML_ELEMENT_NODE)
            return 0;
        // An element inside its own reference is not drawn by librsvg.
        if (const auto found = m_counts.find(node); found != m_counts.end())
            return found->second == kCounting ? 0 : found->second;
        // A chain of references too deep to follow: counted as past the limit.
        if (depth > kMaxReferenceDepth)
            return kOver;
        m_counts[node] = kCounting;
        uint64_t count = 1;
        for (xmlAttrPtr attribute = node->properties; attribute != nullptr && count < kOver;
             attribute = attribute->next)
        {
            xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
            if (value == nullptr)
                continue;
            const std::string text(reinterpret_cast<const char*>(value));
            xmlFree(value);
            if (std::strcmp(reinterpret_cast<const char*>(attribute->name), "href") == 0 && text.size() > 1 &&
                text[0] == '#')
                count = Add(count, Referenced(text.substr(1), depth));
            for (size_t at = text.find("url(#"); at != std::string::npos && count < kOver;
                 at = text.find("url(#", at + 1))
            {
                const size_t start = at + std::strlen("url(#");
                const size_t end = text.find(')', start);
                if (end != std::string::npos)
                    count = Add(count, Referenced(text.substr(start, end - start), depth));
            }
        }
        for (xmlNodePtr child = node->children; child != nullptr && count < kOver; child = child->next)
            count = Add(count, Of(child, depth + 1));
        m_counts[node] = count;
        return count;
    }

private:
    static constexpr uint64_t kOver = CRsvgImage::kMaxPaintedElements + 1;
    static constexpr uint64_t kCounting = UINT64_MAX;
    // Elements inside elements and references, together: four times the
    // nesting the XML parser itself accepts, and few enough frames for any
    // thread's stack.
    static constexpr unsigned kMaxReferenceDepth = 1024;

    static uint64_t Add(uint64_t a, uint64_t b) { return a + b < kOver ? a + b : kOver; }

    uint64_t Referenced(const std::string& id, unsigned depth)
    {
        const auto found = m_ids.find(id);
        return found == m_ids.end() ? 0 : Of(found->second, depth + 1);
    }

    void Index(xmlNodePtr node)
    {
        for (; node != nullptr; node = node->next)
        {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (xmlChar* id = xmlGetProp(node, reinterpret_cast<const xmlChar*>("id")))
            {
                m_ids.try_emplace(reinterpret_cast<const char*>(id), node);
                xmlFree(id);
            }
            Index(node->children);
        }
    }

    std::unordered_map<std::string, xmlNodePtr> m_ids;
    std::unordered_map<xmlNodePtr, uint64_t> m_counts;
};

// Read by libxml2 as librsvg reads it: entities expanded, nothing fetched.
bool PaintsWithinLimit(const char* data, size_t length)
{
    if (length > size_t(INT32_MAX))
        return false;
    static std::once_flag once;
    std::call_once(once, xmlInitParser);
    xmlDocPtr document = xmlReadMemory(data, int(length), nullptr, nullptr,
                                       XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr)
        return false;
    xmlNodePtr root = xmlDocGetRootElement(document);
    const bool within = root == nullptr || CPaintedElementCount(root).Of(root) <= CRsvgImage::kMaxPaintedElements;
    xmlFreeDoc(document);
    return within;
}

} // namespace

CRsvgImage* CRsvgImage::Create(const char* data, size_t length, int currentColor)
{
    if (!data || length == 0)
        return nullptr;
    InstallImageSizeCap();
    // Made from bytes alone, the handle has no base location: references to
    // other files and URLs resolve to nothing, only data: URLs are read.
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data), length, &error);
    if (!handle)
    {
        g_clear_error(&error);
        return nullptr;
    }
    rsvg_handle_set_dpi(handle, kDotsPerInch);

    // The current colour reaches the document as a user style of its root
    // element alone: any colour the document sets itself overrides it, and
    // nested documents inherit what surrounds them.
    const unsigned rgb = unsigned(currentColor);
    char css[48];
    const int cssLength = std::snprintf(css, sizeof(css), ":root { color: #%02x%02x%02x }", rgb & 0xFFu,
                                        (rgb >> 8) & 0xFFu, (rgb >> 16) & 0xFFu);
    if (!rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(css), gsize(cssLength), &error))
    {
        g_clear_error(&error);
        g_object_unref(handle);
        return nullptr;
    }

    double width = 0.0, height = 0.0;
    ReadIntrinsicSize(handle, width, height);
    // A document larger than any bitmap it could become is refused like an
    // image file beyond the caps.
    if (!WithinPixelCaps(width, height) || !PaintsWithinLimit(data, length))
    {
        g_object_unref(handle);
        return nullptr;
    }
    return new CRsvgImage(handle, width, height);
}

bool CRsvgImage::ReadSize(const char* data, size_t length, double& width, double& height)
{
    if (!data || length == 0)
        return false;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(data), length, &error);
    if (!handle)
    {
        g_clear_error(&error);
        return false;
    }
    rsvg_handle_set_dpi(handle, kDotsPerInch);
    ReadIntrinsicSize(handle, width, height);
    g_object_unref(handle);
    return true;
}

CRsvgImage::CRsvgImage(RsvgHandle* handle, double width, double height)
    : m_handle(handle), m_width(width), m_height(height)
{
}

CRsvgImage::~CRsvgImage()
{
    g_object_unref(m_handle);
}

void CRsvgImage::Draw(IDrawSurface& surface) const
{
    if (m_width <= 0 || m_height <= 0)
        return;
    cairo_t* cr = static_cast<cairo_t*>(surface.GetMember(kDrawSurfaceCairoContextMember));
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_save(cr);
    const RsvgRectangle viewport{0.0, 0.0, m_width, m_height};
    GError* error = nullptr;
    // A document that fails part way has drawn what it could; nothing is
    // reported, as for any other drawing call.
    if (!rsvg_handle_render_document(m_handle, cr, &viewport, &error))
        g_clear_error(&error);
    cairo_restore(cr);
}

} // namespace Orrin::Graphics
