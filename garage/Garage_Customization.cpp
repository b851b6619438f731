#include "garage/Garage_Customization.h"

#include "shell/Wallet.h"

namespace backlot {

engine::Ref<Garage_Customization> Garage_Customization::instance;

void Garage_Customization::OnEnable() {
  instance = this;
  OnFrame();  // the copies are right before any widget reads them
}

void Garage_Customization::OnFrame() {
  TotalCash = wallet::Cash();
  TotalDiamond = wallet::Diamonds();
}

}  // namespace backlot
