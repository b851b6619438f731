#pragma once
// The art kit's materials: one look for every scene. Each is a shared material made on first use
// from a procedural texture. The kit's meshes (content/Props.h) give their vertices texture
// coordinates in metres over the surface's tile size, so a texture keeps one density everywhere.
#include "platform/math/Math.h"

#include <memory>
#include <string_view>

namespace engine {
class Material;
class RenderSettings;
}  // namespace engine

namespace backlot::content::art {

enum class Surface {
  Asphalt,     // dark grained asphalt; ground-sized planes also get a wide detail texture
  LinePaint,   // white road paint
  BayPaint,    // the target bay's coloured outline (unlit, so it reads on a light deck and a dark lot)
  Arrow,       // a painted arrow on a clear ground (cut-out)
  Kerb,        // kerb stones
  Concrete,    // decks, walls, bases
  Grass,
  Pavement,    // paving tiles
  Metal,       // brushed metal: posts, rails, barriers
  Glass,       // translucent, reflective streak
  Building,    // a façade with windows
  Bark,
  Leaves,
  LampGlow,    // a lamp head's glowing face
  ConeOrange,
  Reflective,  // the white reflective bands of cones and bollards (glow a little)
  Rubber,      // black bases and tyres
  BarrierRed,
  SignBlue,
  TailLamp,    // a parked car's unlit tail lamps
  CarPaint,    // stands for a prop's own paint, given when its mesh is drawn (a neutral grey here)
  Water,       // harbour and pond water: deep blue-green, glossy
  Count
};

// The shared material of a surface ("Art_Asphalt", "Art_Kerb"...).
std::shared_ptr<engine::Material> Material(Surface surface);
// Metres one repeat of the surface's texture covers.
float MetresPerTile(Surface surface);

// Ground: asphalt tiling every `metresPerTile` over a plane `size` metres wide, with the detail
// texture at about 25 tiles' scale, so no repeat shows at driving height.
std::shared_ptr<engine::Material> GroundAsphalt(float size, float metresPerTile = 4.0f);

// The outdoor look: a sky with a pale horizon band and linear fog that meets it at the horizon,
// reaching full fog before the draw distance.
void ApplyOutdoorLook(engine::RenderSettings& settings);

}  // namespace backlot::content::art
