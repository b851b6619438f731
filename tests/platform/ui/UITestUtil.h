#pragma once
// A bare engine with a 1920x1080 canvas, and boxes placed by their lower-left corner.
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace engine::testing {

inline constexpr double kFrame = 1.0 / 60.0;

class UIFixture : public ::testing::Test {
 protected:
  SceneObject* MakeCanvas(const char* name = "Canvas", int sortOrder = 0) {
    SceneObject* o = e.CreateObject(name);
    o->Add<Canvas>()->sortOrder = sortOrder;
    return o;
  }
  // A rectangle at (x, y) of size (w, h) inside its parent's rectangle, anchored and pivoted at
  // the parent's lower-left corner.
  SceneObject* Box(const char* name, SceneObject* parent, float x, float y, float w, float h) {
    SceneObject* o = e.CreateObject(name, parent);
    auto* r = o->Add<UIRect>();
    r->anchorMin = r->anchorMax = r->pivot = Vec2(0.0f, 0.0f);
    r->anchoredPosition = Vec2(x, y);
    r->sizeDelta = Vec2(w, h);
    return o;
  }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) e.Frame(dt);
  }
  EventSystem& Events() { return e.GetService<EventSystem>(); }

  testsupport::LogCapture log_;
  Engine e;
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float h, float tol = 1e-3f) {
  EXPECT_NEAR(r.x, x, tol);
  EXPECT_NEAR(r.y, y, tol);
  EXPECT_NEAR(r.width, w, tol);
  EXPECT_NEAR(r.height, h, tol);
}

}  // namespace engine::testing
