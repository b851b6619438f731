#include "shell/demoscene_Test.h"

#include "platform/core/Engine.h"

namespace backlot {

void demoscene_Test::Next_Scene() { engine::Eng().LoadScene("MainMenu"); }

void demoscene_Test::BindHandlers(engine::HandlerTable& table) {
  table.Add("Next_Scene", &demoscene_Test::Next_Scene);
}

}  // namespace backlot
