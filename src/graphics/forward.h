/*
 * Declares the graphics types by name, so that pointers and references to them need no full
 * definition.
 */
#pragma once

namespace pelicardia {

struct Point;
struct Rect;
struct Color;
class PixelSurface;
class RenderSurface;
class ClipScope;
class RowOp;
class CopyOp;
class KeyedBlendOp;
class Picture;
class BmpPicture;
class NullPicture;
class PictureRef;
struct AxisPlan;
template <typename T>
class SharedRef;

} // namespace pelicardia
