#include "shell/TestSplash.h"

#include "platform/core/Engine.h"

namespace backlot {

void TestSplash::OnStart() {
  auto& engine = engine::Eng();
  if (mainMenu)
    engine.LoadScene("MainMenu");
  else if (Gameplay)
    engine.LoadScene("Gameplay_City");
  else if (Stunts)
    engine.LoadScene("Gameplay_Stunts");
}

}  // namespace backlot
