/*
 * Quits the game through the Application service when the handler registered as "CloseDemo" is
 * called.
 */
#include "shell/closedemo.h"

#include "platform/core/Engine.h"
#include "platform/system/Application.h"

namespace backlot {

void closedemo::CloseDemo() { engine::Eng().GetService<engine::Application>().Quit(); }

void closedemo::BindHandlers(engine::HandlerTable& table) { table.Add("CloseDemo", &closedemo::CloseDemo); }

}  // namespace backlot
