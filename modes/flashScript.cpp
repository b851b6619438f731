/*
 * Registers "DisableFlash" as a named handler; calling it hides the object that owns the
 * component.
 */
#include "modes/flashScript.h"

#include "platform/core/Handlers.h"
#include "platform/core/SceneObject.h"

namespace backlot {

void flashScript::DisableFlash() { Owner()->Hide(); }

void flashScript::BindHandlers(engine::HandlerTable& table) { table.Add("DisableFlash", &flashScript::DisableFlash); }

}  // namespace backlot
