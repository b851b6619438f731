#pragma once
// The city's speed cameras (content/data/city.json "speedCameras") and their screens.
//
// Each camera is SpeedCamera_N under SpeedCamerasParent, its origin on the lane it measures,
// facing the way the cars drive: a Pole with a CameraHead, a Sign with the world texts RewardText
// and RequiredSpeedText, the volume SpeedCameraTrigger across the lanes of its direction, and the
// point RunUp on the lane 150 m before it, facing it.
//
// The screens the city built get their sequences: SpeedCamFailedAnim (the failure banner, with
// SpeedCamFailedAnimHandler and the relays) steps WarningText -> CurrentSpeed (holding
// SpeedCamCurrentSpeedText) -> RequiredSpeed (holding SpeedCamRequiredSpeedText) at 1 s and 2 s
// and hides at 3 s; FlashScreen fades out over 0.3 s of real time and hides itself (flashScript);
// SpeedCamSuccessPanel pops in on real time and gets its caption and the button
// SpeedCamSuccess_Continue.
#include "content/CityLayout.h"
#include "content/CityTraffic.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {
class SceneObject;
}  // namespace engine

namespace backlot {
class Gameplay_Handler;
}  // namespace backlot

namespace backlot::content {

// The cameras of `layout` under `parent`, and the camera sequences on the city's screens
// (`city`'s fields as the city's screen set them).
void AddSpeedCameras(Gameplay_Handler& city, engine::SceneObject* parent, const CityLayout& layout);

// The road of each camera of `layout`, from its run-up to the end of the straight past it: kept
// clear of the traffic.
std::vector<RoadStretch> SpeedCameraStretches(const CityLayout& layout);

}  // namespace backlot::content
