#pragma once
// Where the city's ambient scenery stands, worked out from the street plan: billboards on the
// pavements of both avenues facing the traffic, wind turbines and building-site cranes on the
// verge beyond the ring road, turning signs on the four tallest roofs (one per quarter of the
// city), the news ticker on a tall roof up the spawn avenue, and the harbour's water to scroll.
#include "content/CityLayout.h"
#include "content/CityWorld.h"
#include "content/Scenery.h"

namespace backlot::content {

// The plan for AddCityScenery, its props under `parent`, for the city `world` built from `layout`.
CitySceneryPlan CitySceneryPlanFor(const CityLayout& layout, const CityWorld& world, engine::SceneObject* parent);

}  // namespace backlot::content
