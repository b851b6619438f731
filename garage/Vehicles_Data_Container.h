#pragma once
// Per car: its icon, its shared materials and its vinyl textures, by car index. Kept on the
// long-lived catalogue holder so the driving scenes reach it too.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace backlot {

struct Vehicle {
  std::string Name;                                // not used
  std::string icon_PNG;                            // sprite of the car's icon
  std::shared_ptr<engine::Material> BodyMaterial;  // paint: its colour and main texture
  std::shared_ptr<engine::Material> SmokeMaterial; // not used
  std::shared_ptr<engine::Material> RimMaterial;   // its colour is the rim colour
  std::shared_ptr<engine::Material> NeonMaterial;  // not used
  std::shared_ptr<engine::Texture> defaultTexture; // the body's texture while painted; may be empty
  std::vector<std::shared_ptr<engine::Texture>> Vinyls;  // indexed by SavedVinyl_index
};

class Vehicles_Data_Container : public engine::Component {
 public:
  static engine::Ref<Vehicles_Data_Container> instance;  // published when enabled

  std::vector<Vehicle> vehicle;  // one per car index

  // The entry of car `index`; throws when the index is outside the list.
  Vehicle& Entry(int index);

  void OnEnable() override;
};

}  // namespace backlot
