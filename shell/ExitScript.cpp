/*
 * Polls the key once per frame and acts on its release, so holding it down does nothing yet.
 */
#include "shell/ExitScript.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/system/Application.h"

namespace backlot {

void ExitScript::OnFrame() {
  auto& engine = engine::Eng();
  if (engine.GetService<engine::Input>().Up(engine::Key::Escape)) engine.GetService<engine::Application>().Quit();
}

}  // namespace backlot
