#pragma once
// What an interface object shows: a text or an image inside its UIRect. The renderer draws every
// live graphic of a canvas in hierarchy order (later siblings and children on top), with its
// colour's alpha multiplied by the canvas groups above it.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <string>

namespace engine {

class Graphic : public Component {
 public:
  Color color = Color::White;  // tint; its alpha fades the graphic
  bool raycastTarget = true;   // takes pointer hits (and so blocks what lies behind it)

  // Alpha on screen: own alpha times the canvas groups above.
  float EffectiveAlpha() const;
};

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

// Labels do not take pointer hits unless asked: a caption over a button must not swallow its taps.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  explicit Text(std::string initial) : text(std::move(initial)) { raycastTarget = false; }

  std::string text;      // UTF-8, shown as it is
  float fontSize = 36;   // canvas units
  TextAlignment alignment = TextAlignment::MiddleCenter;
  bool bold = false;
  bool wrap = true;      // false: one line per line break, overflowing the rectangle
};

enum class ImageType { Simple, Filled };
// How a filled image shows its fill amount.
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(Color c) { color = c; }

  std::string sprite;  // name of the picture; empty: a plain rectangle of `color`
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;  // used when `type` is Filled

  // Part shown of a filled image, always within 0..1 (NaN is refused).
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace engine
