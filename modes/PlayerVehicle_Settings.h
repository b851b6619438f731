#pragma once
// On every car: counts the distance driven while the city runs and shows it as "<metres> M".
// The references to the car's parts and the indices of its picked looks come first; no rule of
// the driving modes reads them.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class AudioSource;
class RigidBody;
class SceneObject;
class Text;
class Texture;
}  // namespace engine

namespace backlot {

// Where the city controller publishes its distance readout while it exists. Empty outside the
// city: the counter then does nothing.
struct CityDistanceReadout {
  static engine::Ref<engine::Component> controller;       // the city's mode controller
  static engine::Ref<engine::Text> DistanceTravelled_Text;  // its distance text; may be empty
};

class PlayerVehicle_Settings : public engine::Component {
 public:
  using Part = engine::Ref<engine::SceneObject>;
  using Parts = std::vector<engine::Ref<engine::SceneObject>>;

  static engine::Ref<PlayerVehicle_Settings> instance;  // published when enabled

  // The car's parts and the looks picked for them.
  Part MirrorCam;
  Part Body;
  Part Driver;
  Part SteeringWheel;
  Part RL_Wheel;
  Part RR_Wheel;
  Part SmokeParticle;
  Parts WheelSmokes;
  Parts Spoilers;
  Parts Skoopers;
  Parts Rims_FL;
  Parts Rims_FR;
  Parts Rims_RL;
  Parts Rims_RR;
  Parts Tire_FL;
  Parts Tire_FR;
  Parts Tire_RL;
  Parts Tire_RR;
  std::shared_ptr<engine::Texture> defaultTexture;
  std::vector<std::shared_ptr<engine::Texture>> Vinyls;
  int32_t currentVinyl_index = 0;
  int32_t previousVinyl_index = 0;
  int32_t currentspoiler_index = 0;
  int32_t previousSpoiler_index = 0;
  int32_t currentskooper_index = 0;
  int32_t previousSkooper_index = 0;
  int32_t previousRim_index = 0;
  int32_t currentRim_index = 0;
  int32_t previousTire_index = 0;
  int32_t currentTire_index = 0;
  bool hasSpoiler = false;
  bool hasSkooper = false;

  // The distance counter.
  engine::Vec3 PreviousPosition{0.0f};  // the car's position at the last count
  float TotalDistanceTravelled = 0.0f;  // metres counted so far
  int32_t calculateDistance = 0;        // TotalDistanceTravelled cut to whole metres
  bool CanCalculateDistance = true;     // the counter runs while set (car value)

  engine::Color SmokeColor = engine::Color::White;  // unused
  engine::Ref<engine::AudioSource> audioFx;         // unused
  engine::Ref<engine::RigidBody> carRB;             // unused

  void ListReferences(engine::ReferenceList& refs) override;
  void OnEnable() override;
  void OnFrame() override;

 private:
  bool counted_ = false;  // the first count takes the current position as the previous one
};

}  // namespace backlot
