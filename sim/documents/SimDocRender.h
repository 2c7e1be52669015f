// Draws a simulated document as the host's view shows it: white paper, the marking field of
// the document's parameter set as a grey square around the origin, every visible shape's
// outline in its pen's colour (pens switched off in light grey), selected shapes framed by a
// dotted blue rectangle. Used by the station's view and the console.
#pragma once

#include <string>

#include "platform/windows/Draw.h"

class CBaseDoc;

namespace sim {

// Draws the document on the surface, fitted with a margin of 10 pixels; fieldSize <= 0 draws
// no field. The drawing covers the field and every shape.
void RenderDocument(CBaseDoc& doc, double fieldSize, CDrawSurface& surface);

// RenderDocument in parts, for a drawing spread over several turns of a busy thread: first the
// paper, the field and the fit, then the shapes from `from` up to `until` of the shape list
// (cut to its size), in as many calls as the drawer likes.
void RenderDocumentStart(CBaseDoc& doc, double fieldSize, CDrawSurface& surface);
void RenderDocumentShapes(CBaseDoc& doc, size_t from, size_t until, CDrawSurface& surface);

// The drawing as PNG bytes of width x height pixels; empty when the size is invalid.
std::string RenderDocumentPng(CBaseDoc& doc, double fieldSize, int width, int height);

}  // namespace sim
