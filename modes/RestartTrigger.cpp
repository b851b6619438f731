/*
 * Starts the city scene again when a collider tagged Player enters the volume.
 */
#include "modes/RestartTrigger.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "services/AdsManager.h"
#include "shell/LoadingManager.h"
#include "shell/SceneNames.h"

namespace backlot {

void RestartTrigger::OnTriggerEnter(engine::Collider& other) {
  if (restarting_ || !other.Owner()->CompareTag("Player")) return;
  // Set before the load is asked for and not cleared here, so further colliders of the car cannot
  // load the scene or ask for the advert again.
  restarting_ = true;
  if (auto* loader = LoadingManager::instance.Get()) loader->LoadScene(kCityScene);
  else engine::log::Error("{}: no loader in the scene to start the city again", Owner()->Name());
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowInterstitialAd();
  engine::Eng().GetService<engine::AudioListenerState>().SetPaused(false);
}

}  // namespace backlot
