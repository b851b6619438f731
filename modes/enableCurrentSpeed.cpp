/*
 * Registers "EnableCurrentSpeed" as a named handler that passes the call to the current failure
 * banner, looked up afresh on each call rather than stored.
 */
#include "modes/enableCurrentSpeed.h"

#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"
#include "modes/SpeedCamFailedAnimHandler.h"

namespace backlot {

void enableCurrentSpeed::EnableCurrentSpeed() {
  if (SpeedCamFailedAnimHandler* banner = SpeedCamFailedAnimHandler::instance.Get()) banner->ShowCurrentSpeed();
}

void enableCurrentSpeed::BindHandlers(engine::HandlerTable& table) { table.Add("EnableCurrentSpeed", &enableCurrentSpeed::EnableCurrentSpeed); }

}  // namespace backlot
