#pragma once
// The loading screen every menu and driving scene carries: an object named "LoadingManager" with
// the loader, its hidden full-screen "LoadingPanel" with animated dots and the "sliderBar".
namespace backlot {
class LoadingManager;
}

namespace backlot::content {

LoadingManager& AddLoader();

}  // namespace backlot::content
