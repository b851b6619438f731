/*
 * Registers "EnableRequiredSpeed" as a named handler that passes the call to the current failure
 * banner, looked up afresh on each call rather than stored.
 */
#include "modes/enableRequiredSpeed.h"

#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"
#include "modes/SpeedCamFailedAnimHandler.h"

namespace backlot {

void enableRequiredSpeed::EnableRequiredSpeed() {
  if (SpeedCamFailedAnimHandler* banner = SpeedCamFailedAnimHandler::instance.Get()) banner->ShowRequiredSpeed();
}

void enableRequiredSpeed::BindHandlers(engine::HandlerTable& table) { table.Add("EnableRequiredSpeed", &enableRequiredSpeed::EnableRequiredSpeed); }

}  // namespace backlot
