/*
 * Switches the parts of the failure banner on and off, one step per handler. The steps rely on
 * their order, ShowCurrentSpeed, ShowRequiredSpeed, ResetAnimSettings, because each changes only
 * two of the three texts.
 */
#include "modes/SpeedCamFailedAnimHandler.h"

#include "platform/core/Handlers.h"
#include "modes/Gameplay_Handler.h"
#include "platform/core/SceneObject.h"

namespace backlot {

engine::Ref<SpeedCamFailedAnimHandler> SpeedCamFailedAnimHandler::instance;

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  // An empty reference is skipped, so a banner lacking a part still runs the other steps.
  if (engine::SceneObject* object = o.Get()) object->SetActive(shown);
}
}  // namespace

void SpeedCamFailedAnimHandler::OnStart() { instance = this; }

void SpeedCamFailedAnimHandler::ShowCurrentSpeed() {
  SetShown(WarningText, false);
  SetShown(CurrentSpeed, true);
}

void SpeedCamFailedAnimHandler::ShowRequiredSpeed() {
  SetShown(RequiredSpeed, true);
  SetShown(CurrentSpeed, false);
}

void SpeedCamFailedAnimHandler::ResetAnimSettings() {
  // CurrentSpeed is not touched here: ShowRequiredSpeed() has already hidden it. Restoring the
  // warning before hiding the banner leaves it ready for the next failure.
  SetShown(WarningText, true);
  SetShown(RequiredSpeed, false);
  if (Gameplay_Handler* city = Gameplay_Handler::instance.Get()) SetShown(city->SpeedCamFailedAnim, false);
}

void SpeedCamFailedAnimHandler::ListReferences(engine::ReferenceList& refs) {
  refs.Add("WarningText", WarningText);
  refs.Add("CurrentSpeed", CurrentSpeed);
  refs.Add("RequiredSpeed", RequiredSpeed);
}

void SpeedCamFailedAnimHandler::BindHandlers(engine::HandlerTable& table) {
  table.Add("ShowCurrentSpeed", &SpeedCamFailedAnimHandler::ShowCurrentSpeed);
  table.Add("ShowRequiredSpeed", &SpeedCamFailedAnimHandler::ShowRequiredSpeed);
  table.Add("ResetAnimSettings", &SpeedCamFailedAnimHandler::ResetAnimSettings);
}

}  // namespace backlot
