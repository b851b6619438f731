#pragma once
// The stunt courses as engine templates ("StuntCourse_N", one per course of content/data/stunts.json)
// and the built-in driver's route over a running copy.
//
// A course copy holds, under its root (which carries ParkourMission): StartPoint, the roads and
// ramps (merged scenery), Checkpoint_N_K (each with its Checkpoint_Visual arch and chime),
// FinishLine (origin on the road, mid-line), Cash_N_K pickups (tag "Collect"), MovingFloor_N_K
// (with Platform_N_K on a carrying floor's deck, origin on the deck's top), Hammer_N_K,
// Spinner_N_K, and the fail volumes FailVolume_N_K: one under each drop, the last under the whole
// course.
#include "content/StuntCourses.h"
#include "platform/vehicle/Autopilot.h"

#include <string>
#include <vector>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace backlot::content {

// The template of course `n`.
std::string StuntCourseTemplate(int n);
// Registers a template per course in play (LoadedStuntCourses).
void RegisterStuntCourses(engine::Engine& e);
// Builds course `n` laid out as `layout` under `root`.
void BuildStuntCourse(engine::SceneObject& root, const StuntCourseLayout& layout, int n);

// Depth of every fail volume, m: far more than a falling car moves in one physics step.
inline constexpr float kFailDepth = 10.0f;
// Top of the fail volume under the whole course, m below the course's roads.
inline constexpr float kCourseFloorTop = -20.0f;

// The route of `layout` over its running copy `course`, in world points, with each hold bound
// to the floor or hammer it names. A name the copy lacks holds for ever, logged.
std::vector<engine::RouteLeg> StuntRoute(engine::SceneObject& course, const StuntCourseLayout& layout);

// A hammer of this swing has just crossed its rest line on the way out: the way under it stays
// clear of the head for about the next 2.5 s (the head is off the road while |angle| is above
// a third of the swing, which lasts from 0.3 s to 2.8 s after the crossing).
bool HammerSwungClear(double timer);

}  // namespace backlot::content
