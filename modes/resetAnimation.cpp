/*
 * Registers "ResetAnim" as a named handler that tells the current failure banner to reset, looking
 * the banner up afresh on each call.
 */
#include "modes/resetAnimation.h"

#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"
#include "modes/SpeedCamFailedAnimHandler.h"

namespace backlot {

void resetAnimation::ResetAnim() {
  if (SpeedCamFailedAnimHandler* banner = SpeedCamFailedAnimHandler::instance.Get()) banner->ResetAnimSettings();
}

void resetAnimation::BindHandlers(engine::HandlerTable& table) { table.Add("ResetAnim", &resetAnimation::ResetAnim); }

}  // namespace backlot
