/*
 * Loads the main menu scene when the handler registered as "Next_Scene" is called.
 */
#include "shell/demoscene_Test.h"

#include "platform/core/Engine.h"
#include "shell/SceneNames.h"

namespace backlot {

void demoscene_Test::Next_Scene() { engine::Eng().LoadScene(kMainMenuScene); }

void demoscene_Test::BindHandlers(engine::HandlerTable& table) {
  table.Add("Next_Scene", &demoscene_Test::Next_Scene);
}

}  // namespace backlot
