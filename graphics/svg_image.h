// Vector images from SVG files and texts, drawn through a draw surface at any
// scale. Callers see only the interface; librsvg parses and paints.
//
// Sizes are in pixels at 96 dots per inch: the document's absolute width and
// height, else its viewBox's, else 0 (such an image draws nothing). Files and
// texts are read by us and handed over without a base location, so an image
// never loads another file or fetches a URL it names.
#pragma once

namespace Orrin::Graphics {

class IDrawSurface;

class IConstSVGImage
{
public:
    // 0 without an image.
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    // At scale 1 in the surface's current user space; nothing without an image.
    virtual void Draw(IDrawSurface& surface) const = 0;
    virtual ~IConstSVGImage() = default;
};

// Owned by the caller; null for a null path, an unreadable or oversized file,
// or a document that does not parse. The current colour is black.
IConstSVGImage* CreateSVGImageFromFile(const char* path);
// The size of the file's document as CreateSVGImageFromFile reads it, but
// before any of its caps; false where it gives null for another reason.
bool ReadSVGFileSize(const char* path, double& width, double& height);
// Null for a null text or one that does not parse. The SVG's current colour
// resolves to `currentColor`, red in the low byte, then green and blue; bits
// above the low 24 are ignored.
IConstSVGImage* CreateSVGImageFromText(const char* text, int currentColor);

// Nothing for a null image.
void DrawSVGImage(const IConstSVGImage* image, IDrawSurface& surface);

} // namespace Orrin::Graphics
