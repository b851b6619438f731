/*
 * Keeps its owner object across scene loads once it has started.
 */
#include "shell/DontDestroy.h"

#include "platform/core/SceneObject.h"

namespace backlot {

void DontDestroy::OnStart() { Owner()->KeepAcrossLoads(); }

}  // namespace backlot
