#pragma once
// Things that draw: the mesh renderer, and trail and particle renderers as kinds of their own.
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <deque>
#include <memory>
#include <vector>

namespace engine {

enum class RendererKind { Mesh, Trail, Particles };

// Draws `mesh` with one material per sub-mesh.
class Renderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;                                  // may be empty: draws nothing
  std::vector<std::shared_ptr<Material>> sharedMaterials;      // slot i draws sub-mesh i; may hold nulls
  bool castShadows = true;
  bool receiveShadows = true;
  // A detail part: left out from this level-of-detail step on (see LodGroup); 0 is always drawn.
  int lodStep = 0;

  virtual RendererKind Kind() const { return RendererKind::Mesh; }

  // This renderer's own copies of its materials, made on the first call (and for any shared
  // material put in a slot since): changing them touches only this renderer. They replace the
  // shared ones in `sharedMaterials`.
  std::vector<std::shared_ptr<Material>>& Materials();
  // Slot 0: own copy / shared. Null when there is no material.
  std::shared_ptr<Material> GetMaterial();
  std::shared_ptr<Material> SharedMaterial() const;
  size_t MaterialCount() const { return sharedMaterials.size(); }

  // Box around the drawing in its own space, and in the world (the transform's scale and rotation
  // included). Without a mesh: an empty box at the object's position.
  virtual Bounds LocalBounds() const;
  virtual Bounds WorldBounds() const;
  // Drawn at all: enabled and its object active in the hierarchy.
  bool IsVisible() const { return IsLive(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t InstanceTag() const;
};

// A ribbon behind a moving object (skid marks, light streaks). Records the object's world position
// every late frame step while emitting; points older than `time` seconds of game time fall away.
class TrailRenderer : public Renderer {
 public:
  struct Point {
    Vec3 position{0.0f, 0.0f, 0.0f};
    double time = 0.0;  // game time it was recorded
  };

  float time = 0.5f;                 // seconds a point lives
  float startWidth = 0.2f;           // metres, at the newest point
  float endWidth = 0.0f;             // metres, at the oldest point
  Color startColor = Color::White;
  Color endColor = Color{1.0f, 1.0f, 1.0f, 0.0f};
  float minPointSpacing = 0.1f;    // metres the object must move before a new point is added
  bool emitting = true;

  RendererKind Kind() const override { return RendererKind::Trail; }
  const std::deque<Point>& Points() const { return points_; }
  void Clear() { points_.clear(); }
  Bounds LocalBounds() const override;
  Bounds WorldBounds() const override;
  void OnLateFrame() override;
  void OnDisable() override;

 private:
  std::deque<Point> points_;
};

// A particle emitter. The model keeps its timing (playing, emitting, how long since it started)
// and its parameters; the front end makes and draws the particles from them.
class ParticleSystem : public Renderer {
 public:
  bool playOnWake = true;            // Play() each time it becomes live
  bool loop = true;                  // emits forever; else stops emitting after `duration`
  float duration = 5.0f;             // seconds of one cycle
  float lifetime = 1.0f;             // seconds a particle lives
  float startSpeed = 5.0f;           // metres per second
  float startSize = 1.0f;            // metres
  Color startColor = Color::White;
  Color endColor = Color{1.0f, 1.0f, 1.0f, 0.0f};
  float emissionRate = 10.0f;        // particles per second
  int maxParticles = 1000;
  float gravity = 0.0f;              // multiples of 9.81 m/s² pulling down
  float coneAngle = 25.0f;           // degrees around the object's forward
  float radius = 0.5f;               // metres: emitter disc

  RendererKind Kind() const override { return RendererKind::Particles; }

  // Starts emitting from time 0 unless it is already playing; clears a Pause.
  void Play();
  // Stops emitting; particles already out live on unless `clear`.
  void Stop(bool clear = false);
  void Pause() { paused_ = true; }
  void Clear() { stoppedAt_ = -1e9; }
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return paused_; }
  bool IsEmitting() const { return playing_ && emitting_ && !paused_; }
  // Playing, or stopped less than a lifetime ago (particles may still be out).
  bool HasLiveParticles() const;
  // Seconds since Play(), game time.
  double Time() const { return time_; }
  // About how many particles are out now.
  int ParticleCountEstimate() const;

  Bounds LocalBounds() const override;
  Bounds WorldBounds() const override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  bool playing_ = false, emitting_ = false, paused_ = false;
  double time_ = 0.0;
  double stoppedAt_ = -1e9;  // time_ when emission stopped
};

}  // namespace engine
