/*
 * Opens one scene as it starts. When several flags are set the first one tested wins, and with
 * none set nothing is loaded.
 */
#include "shell/TestSplash.h"

#include "platform/core/Engine.h"
#include "shell/SceneNames.h"

namespace backlot {

void TestSplash::OnStart() {
  auto& engine = engine::Eng();
  if (mainMenu)
    engine.LoadScene(kMainMenuScene);
  else if (Gameplay)
    engine.LoadScene(kCityScene);
  else if (Stunts)
    engine.LoadScene(kStuntsScene);
}

}  // namespace backlot
