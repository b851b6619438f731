#pragma once
// The city's street life, placed from the city's plan by the street-life seed (city.json,
// "streetLife"): pedestrians walking the pavements and the park (and a few standing) under the
// pedestrians' group, their ragdolls; café chairs, bus stops and bins that break; mirrors at
// blind corners; cones, crates and barrels round a building site; the harbour gate and the car
// park's barrier; the underpass's and the car park's reverb; the park's birds, the harbour's
// gulls and the building site's noise; and each district's close-up detail, shown only while
// the car is near.
//
// Objects: Pedestrian_N (under PadestriansParent; Pedestrian_0 a woman and Pedestrian_1 a man
// standing on open pavement, each with a RunUp 40 m back on a clear straight), StreetFurniture
// (Chair_N, BusStop_N, TrashBin_N, Mirror_N, HitProp_N), Gate_N, ReverbTrigger_N/ReverbZone,
// AudioZone_N, CityBlock_N with CullZone_N_K. Templates: Ragdoll_Female, Ragdoll_Male,
// BrokenChair, BrokenBusStop, BrokenTrash.
#include "content/CityLayout.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace backlot::content {

// Registers the street life's templates (ragdolls, broken furniture, pedestrians) with `e`.
void RegisterStreetLifeTemplates(engine::Engine& e);

// Builds the street life of `layout`; pedestrians go under `pedestrians`.
void AddStreetLife(const CityLayout& layout, engine::SceneObject* pedestrians);

}  // namespace backlot::content
