#pragma once
// A text that stands in the 3D scene (a sign's lettering) instead of on a canvas. It is a Text, so
// everything that reads or writes texts reads and writes it; the scene pass of the window draws it
// as a flat strip of lettering in the object's local x/y plane, centred on the object and read
// looking along the object's forward (+z): x runs to the reader's right, y up. From behind it is
// not drawn. Headless it is the model only.
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/ui/Graphics.h"

#include <vector>

namespace engine {

class WorldText : public Text {
 public:
  float lineHeight = 0.5f;  // m, the height of one line of lettering
  float maxWidth = 0.0f;    // m; a longer line is narrowed to fit; 0: no limit

  void OnEnable() override;
  void OnDisable() override;
};

// The world texts live in this run, in the order they became live (the window's scene pass draws them).
class WorldTexts : public Service {
 public:
  explicit WorldTexts(Engine&) {}
  std::vector<WorldText*> Live() const;
  void Add(WorldText* text);
  void Remove(WorldText* text);

 private:
  std::vector<Ref<WorldText>> live_;
};

}  // namespace engine
