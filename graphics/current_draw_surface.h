// The process-wide current draw surface: the surface a canvas is painting
// while its render script runs, so that scripts can reach it. Main thread
// only, unlocked: the canvas sets it around the script and puts the previous
// one back afterwards.
#pragma once

namespace Orrin::Graphics {

class IDrawSurface;

// Returns the surface that was current before; null at start-up.
IDrawSurface* SetCurrentDrawSurface(IDrawSurface* surface);
IDrawSurface* GetCurrentDrawSurface();

} // namespace Orrin::Graphics
