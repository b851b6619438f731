/*
 * Runs the dots as one endless coroutine, started by OnStart if there are any, that looks its
 * component up again after each wait and ends once it is gone.
 */
#include "shell/LoadingImage.h"

#include "platform/core/SceneObject.h"

namespace backlot {

namespace {
constexpr double kDotStep = 0.5;  // seconds between two dots
}

void LoadingImage::HideDots() {
  for (auto& dot : Dots)
    if (dot) dot->Hide();
}

void LoadingImage::OnStart() {
  HideDots();
  if (!Dots.empty()) StartSequence(Animate(this));
}

engine::Sequence LoadingImage::Animate(engine::Ref<LoadingImage> self) {
  size_t i = 0;
  for (;;) {
    LoadingImage* image = self.Get();
    if (!image || image->Dots.empty()) co_return;
    if (i >= image->Dots.size()) i = 0;  // the list was shortened meanwhile
    if (auto dot = image->Dots[i]) dot->Show();
    co_await engine::Wait(kDotStep);
    image = self.Get();
    if (!image) co_return;
    // With three dots, they appear at 0, 0.5 and 1 s; at 1.5 s all are hidden and the first
    // returns without a wait.
    if (i + 1 >= image->Dots.size()) {
      image->HideDots();
      i = 0;
    } else {
      ++i;
    }
  }
}

void LoadingImage::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Dots", Dots);
}

}  // namespace backlot
