/*
 * Names skin types ahead of their definitions; the enums fix their underlying type, so they can be
 * stored by value.
 */
#pragma once

#include <cstdint>

namespace pelicardia {

class FormListener;
struct ClickEvent;
struct ItemEvent;
struct PointerEvent;
enum class SkinMode : std::int32_t;
enum class Anchor : std::int32_t;
enum class AnimationKind : std::int32_t;
class Control;
class Container;

} // namespace pelicardia
