/*
 * Checks tween animations attached to scene objects: how they are started, which property each
 * kind writes and what ends them. Most tests build animations that stay idle, start them by id or
 * directly, step whole frames and compare the driven property with the start and end values.
 * Starting applies the from value immediately, so tests can check it before any frame has run.
 * Frames advance a sixtieth of a second by default, so 30 frames cover a 0.5 s tween.
 */
#include "platform/tween/TweenAnimation.h"
#include "tests/platform/ui/UITestUtil.h"

namespace engine::testing {
namespace {

using Kind = TweenAnimationKind;

class TweenAnimationTest : public UIFixture {
 protected:
  // An animation that waits to be restarted.
  TweenAnimation* Anim(SceneObject* o, Kind kind, Vec3 from, Vec3 to, float duration, const char* id) {
    Engine::BuildScope build(e);  // enable runs when the build closes, after the flag is set
    auto* a = o->Add<TweenAnimation>(kind, from, to, duration, id);
    // Left at its default, the flag would start the animation as soon as its object is shown, and
    // the checks that only the chosen id plays would mean nothing.
    a->playOnEnable = false;
    return a;
  }
};

TEST_F(TweenAnimationTest, RestartByIdRestartsOnlyThatIdOnThatObject) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* icon = Box("arrows_imgAnim", canvas, 0, 0, 100, 100);
  SceneObject* other = Box("steering_imgAnim", canvas, 200, 0, 100, 100);
  icon->Add<Image>();
  TweenAnimation* in = Anim(icon, Kind::Scale, Vec3(0), Vec3(1), 0.5f, "ScaleIn");
  TweenAnimation* out = Anim(icon, Kind::Scale, Vec3(1), Vec3(0), 0.5f, "ScaleOut");
  TweenAnimation* elsewhere = Anim(other, Kind::Scale, Vec3(0), Vec3(1), 0.5f, "ScaleIn");
  int inDone = 0;
  in->onComplete.AddListener([&] { ++inDone; });

  // The count covers one match: out shares the object but not the id, and elsewhere shares the id
  // but not the object.
  EXPECT_EQ(TweenAnimation::RestartAllById(icon, "ScaleIn"), 1);
  EXPECT_EQ(icon->GetTransform().LocalScale(), Vec3(0));  // the start is applied at once
  EXPECT_TRUE(in->IsPlaying());
  EXPECT_FALSE(out->IsPlaying());
  EXPECT_FALSE(elsewhere->IsPlaying());
  Frames(15);
  float mid = icon->GetTransform().LocalScale().x;
  EXPECT_GT(mid, 0.5f);  // decelerating: past halfway at half time
  EXPECT_LT(mid, 1.0f);
  // 45 frames in total make 0.75 s, past the 0.5 s duration, so this also shows that completion
  // fires once and the scale rests at its end value.
  Frames(30);
  EXPECT_EQ(icon->GetTransform().LocalScale(), Vec3(1));
  EXPECT_EQ(inDone, 1);

  // Restarting mid-way starts over from the beginning; several with one id all restart.
  Anim(icon, Kind::Fade, Vec3(0), Vec3(1), 1.0f, "ScaleOut");
  // Called on one animation, this reaches its siblings on the same object too: the scale and the
  // fade share the id, hence 2.
  EXPECT_EQ(out->RestartById("ScaleOut"), 2);
  Frames(10);
  // Ten frames have moved both values. The restart puts the scale back to 1 and the image's alpha
  // back to 0 at once.
  EXPECT_EQ(TweenAnimation::RestartAllById(icon, "ScaleOut"), 2);
  EXPECT_EQ(icon->GetTransform().LocalScale(), Vec3(1));
  EXPECT_EQ(icon->Get<Image>()->color.a, 0.0f);
  EXPECT_EQ(TweenAnimation::RestartAllById(icon, "Missing"), 0);
  // A null object is accepted and counts as no match, like an unknown id.
  EXPECT_EQ(TweenAnimation::RestartAllById(nullptr, "ScaleIn"), 0);
}

TEST_F(TweenAnimationTest, EachKindDrivesItsProperty) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* faded = Box("Faded", canvas, 0, 0, 10, 10);
  faded->Add<Image>();
  auto* group = faded->Add<CanvasGroup>();  // a group takes the fade before the image
  SceneObject* label = Box("Label", canvas, 0, 0, 10, 10);
  auto* text = label->Add<Text>("Best: 00:00");
  SceneObject* moved = Box("Moved", canvas, 0, 0, 10, 10);
  SceneObject* turned = Box("Turned", canvas, 0, 0, 10, 10);

  std::vector<TweenAnimation*> all = {
      Anim(faded, Kind::Fade, Vec3(1), Vec3(0.25f), 0.5f, "Fade"),
      Anim(label, Kind::Fade, Vec3(0), Vec3(1), 0.5f, "Fade"),
      Anim(moved, Kind::Move, Vec3(-300, 0, 0), Vec3(40, 60, 0), 0.5f, "Move"),
      Anim(turned, Kind::Rotate, Vec3(0), Vec3(0, 0, 90), 0.5f, "Spin"),
  };
  for (auto* a : all) a->Restart();
  EXPECT_EQ(group->alpha, 1.0f);
  EXPECT_EQ(text->color.a, 0.0f);
  // A move writes the anchored position, not the transform's local position, which layout adds on
  // top.
  EXPECT_EQ(moved->Get<UIRect>()->anchoredPosition, Vec2(-300, 0));
  Frames(40);
  EXPECT_EQ(group->alpha, 0.25f);
  // The group took the whole fade. Had the image faded as well, the two alphas would multiply on
  // screen.
  EXPECT_EQ(faded->Get<Image>()->color.a, 1.0f);
  EXPECT_EQ(text->color.a, 1.0f);
  EXPECT_EQ(moved->Get<UIRect>()->anchoredPosition, Vec2(40, 60));
  EXPECT_NEAR(turned->GetTransform().LocalEulerAngles().z, 90.0f, 1e-3f);

  // A fade with nothing to fade says so once and leaves the object alone.
  SceneObject* bare = e.CreateObject("Bare", canvas);
  Anim(bare, Kind::Fade, Vec3(0), Vec3(1), 0.1f, "Fade")->Restart();
  Frames(10);
  // Ten frames outlast the 0.1 s fade, so an error repeated per frame would show up here. The
  // count also covers everything earlier in the test.
  EXPECT_EQ(log::ErrorCount(), 1u);
}

TEST_F(TweenAnimationTest, PlayOnEnableRestartsWhenShownAndHidingPauses) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* panel = Box("Panel", canvas, 0, 0, 100, 100);
  panel->Hide();
  // Added directly, with playOnEnable at its default. The panel is hidden, so nothing starts until
  // Show enables the component.
  auto* a = panel->Add<TweenAnimation>(Kind::Scale, Vec3(0.5f), Vec3(1), 1.0f, "Scale");
  EXPECT_FALSE(a->IsPlaying());

  panel->Show();
  EXPECT_TRUE(a->IsPlaying());
  Frames(30);
  // Halfway through the 1 s tween; the value must stay exactly here while the panel is hidden.
  float atHide = panel->GetTransform().LocalScale().x;
  panel->Hide();
  Frames(30);
  EXPECT_EQ(panel->GetTransform().LocalScale().x, atHide);
  panel->Show();  // from the beginning again
  EXPECT_EQ(panel->GetTransform().LocalScale().x, 0.5f);
  Frames(60);
  EXPECT_EQ(panel->GetTransform().LocalScale().x, 1.0f);

  a->Restart();
  Frames(10);
  // Rewind both stops the run and writes the start value back, unlike hiding, which leaves the
  // value where it was.
  a->Rewind();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_EQ(panel->GetTransform().LocalScale().x, 0.5f);
}

TEST_F(TweenAnimationTest, YoyoLoopsAndDestructionMidWay) {
  SceneObject* canvas = MakeCanvas();
  SceneObject* arrow = Box("Arrow_3D", canvas, 0, 0, 10, 10);
  auto* a = Anim(arrow, Kind::Move, Vec3(0), Vec3(0, 20, 0), 0.5f, "Bounce");
  // A count of -1 repeats without end, so onComplete is not expected to fire.
  a->loops = -1;
  a->loopType = LoopType::Yoyo;
  a->ease = Ease::InOutSine;
  int done = 0;
  a->onComplete.AddListener([&] { ++done; });
  a->Restart();
  // Each 30 frames is one leg: up to 20, then back to 0, since Yoyo reverses instead of jumping to
  // the start.
  Frames(30);
  EXPECT_EQ(arrow->Get<UIRect>()->anchoredPosition.y, 20.0f);
  Frames(30);
  EXPECT_EQ(arrow->Get<UIRect>()->anchoredPosition.y, 0.0f);
  // Ten more legs, enough to show that the loop does not run out.
  Frames(300);
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_EQ(done, 0);

  // Destroying the object while its endless tween runs must also remove the tween, which would
  // otherwise keep a target that is gone.
  e.Destroy(arrow);
  Frames(2);
  EXPECT_EQ(e.GetService<Tweens>().ActiveCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
