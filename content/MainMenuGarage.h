#pragma once
// The garage half of the main menu: the eight cars in the showroom, the car browser, the garage's
// main screen, the customisation hub and its seven screens' frames, the inspection and unlock
// views, the car information and the upgrade screen, filled into the screens the menu made.
namespace backlot {
class Manu_Handler;
}

namespace backlot::content {

// After the menu's screens and the showroom exist: builds the garage into them and wires the
// garage handlers of `menu`.
void AddGarageScreens(Manu_Handler& menu);

}  // namespace backlot::content
