#pragma once
// Flies an object (a camera) along a closed path through a list of points at a steady pace,
// turned towards a point of interest. The path object carries it; showing the object starts the
// flight when playOnStart is set, hiding it stops the flight (playing goes false).
//
// The curve is a closed Catmull-Rom spline through `points` (local to the path object): it passes
// through every point and has no corner anywhere, so a camera on it never jerks.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {

class SceneObject;

class PathAnimator : public Component {
 public:
  Ref<SceneObject> target;     // what flies (a camera); may be empty
  std::vector<Vec3> points;    // the path, local to the path object; at least two to move
  Vec3 lookAt{0.0f};           // world point the target faces
  float duration = 20.0f;      // seconds per lap
  bool playOnStart = false;    // start flying whenever the path object is shown
  bool playing = false;        // flying now
  float time = 0.0f;           // seconds into the lap

  // Local point on the curve at lap fraction u (0..1, wraps).
  Vec3 Evaluate(float u) const;
  // The target put where the flight is now.
  void Apply();

  void OnEnable() override;
  void OnDisable() override { playing = false; }
  void OnFrame() override;

 private:
  bool startedSinceShown_ = false;
};

}  // namespace engine
