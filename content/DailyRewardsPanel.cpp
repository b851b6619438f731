/*
 * Builds the daily reward calendar's panel for a menu and draws its three icons in code.
 * AddDailyRewards registers the icons, reads the calendar in play, makes a root object that
 * carries the calendar, its payer and a colour fade, and wires the card's buttons to that root.
 * Each day becomes one button with its own DailyRewardButton, filled from that day's entry. The
 * panel, the claim button and the countdown start hidden, and the calendar holds the pointers to
 * them.
 */
#include "content/DailyRewardsPanel.h"

#include "content/LoaderPanel.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Texture.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "scenery/ColorLerp_WithTime.h"
#include "services/CustomRewardMethods.h"
#include "services/DailyRewards.h"

#include <fmt/format.h>

#include <cmath>

namespace backlot::content {

namespace {

// --- the icons -------------------------------------------------------------------------------

constexpr int kIconSize = 96;

// Fills a texture by a coverage test per pixel centre (u, v in -1..1, v up): `shape` gives the
// colour there, or a clear pixel.
template <typename Shape>
engine::Texture::Fill IconFill(Shape shape) {
  // The returned fill keeps its own copy of the shape, so it can run after IconFill has returned.
  return [shape](engine::Texture& t) {
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width(); ++x) {
        // The half pixel samples the centre, which keeps the picture symmetric about 0: at 96
        // pixels, x = 0 gives about -0.99 and x = 95 about 0.99. Both axes use the same mapping.
        const float u = (x + 0.5f) / t.Width() * 2.0f - 1.0f, v = (y + 0.5f) / t.Height() * 2.0f - 1.0f;
        t.SetPixel(x, y, engine::Color32::From(shape(u, v)));
      }
  };
}

constexpr engine::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};

// A green note with a gold coin on it.
engine::Color CashIcon(float u, float v) {
  const float coin = std::hypot(u, v);
  // The coin is tested before the note, so it lies on top: bright within 0.3, with a darker rim
  // out to 0.42.
  if (coin < 0.42f) return coin < 0.3f ? engine::Color{1.0f, 0.84f, 0.2f, 1.0f} : engine::Color{0.85f, 0.62f, 0.1f, 1.0f};
  if (std::abs(u) < 0.9f && std::abs(v) < 0.55f)
    return std::abs(u) > 0.78f || std::abs(v) > 0.43f ? engine::Color{0.12f, 0.45f, 0.2f, 1.0f}
                                                       : engine::Color{0.25f, 0.7f, 0.35f, 1.0f};
  return kClear;
}

// A cut gem: a crown over a point, lit from the upper left.
engine::Color DiamondIcon(float u, float v) {
  // The crown's half width shrinks upward, from 0.85 at v = 0.25 to 0.535 at v = 0.6. The point
  // below it is also 0.85 wide at v = 0.25 and closes to 0 at v = -0.85, so the two meet without a
  // step.
  const bool crown = v > 0.25f && v < 0.6f && std::abs(u) < 0.85f - (v - 0.25f) * 0.9f;
  const bool point = v <= 0.25f && v > -0.85f && std::abs(u) < (v + 0.85f) / 1.1f * 0.85f;
  if (!crown && !point) return kClear;
  const bool lit = u < 0.0f;
  return crown ? (lit ? engine::Color{0.75f, 0.97f, 1.0f, 1.0f} : engine::Color{0.45f, 0.85f, 1.0f, 1.0f})
               : (lit ? engine::Color{0.35f, 0.75f, 0.98f, 1.0f} : engine::Color{0.15f, 0.5f, 0.85f, 1.0f});
}

// A red box with a gold ribbon and bow.
engine::Color GiftIcon(float u, float v) {
  const engine::Color ribbon{1.0f, 0.8f, 0.2f, 1.0f};
  // The absolute value of u mirrors one disc of radius 0.2 into two loops, at u = -0.25 and 0.25.
  // The limit at 0.45 cuts them off where the box begins.
  if (v > 0.45f && v < 0.8f && std::hypot(std::abs(u) - 0.25f, v - 0.62f) < 0.2f) return ribbon;
  if (std::abs(u) < 0.8f && v > -0.8f && v < 0.45f) {
    // The flat band covers v from 0.12 to 0.28, so its lower edge is also where the lighter lid
    // meets the darker box.
    if (std::abs(u) < 0.1f || std::abs(v - 0.2f) < 0.08f) return ribbon;
    return v > 0.12f ? engine::Color{0.9f, 0.2f, 0.22f, 1.0f} : engine::Color{0.75f, 0.12f, 0.15f, 1.0f};
  }
  return kClear;
}

// --- the panel -------------------------------------------------------------------------------

constexpr engine::Vec2 kDaySize{200.0f, 300.0f};
constexpr float kDaySpacing = 20.0f;
const engine::Color kDayNormal = ui::palette::Text;
const engine::Color kDayDisabled{ui::palette::TextMuted.r, ui::palette::TextMuted.g, ui::palette::TextMuted.b, 0.45f};
// The title's and the claim caption's fade: orange, gold, white.
const std::vector<engine::Color> kFadePalette = {ui::palette::Accent, {1.0f, 0.82f, 0.2f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
constexpr float kFadeSeconds = 1.5f;

engine::Button* MakeDayButton(engine::SceneObject* row, size_t index, const DailyRewardDay& day) {
  engine::SceneObject* object = ui::MakeRect(row, fmt::format("rewardsButton_{}", index), ui::Centered({}, kDaySize));
  object->Add<ui::PanelLook>();
  object->Add<engine::Image>(ui::palette::Secondary);  // the card; the day's texts and icon carry the state
  auto* button = object->Add<engine::Button>();
  button->normalColor = kDayNormal;
  button->pressedColor = kDayNormal;
  button->disabledColor = kDayDisabled;
  auto* days = object->Add<DailyRewardButton>();
  days->_reward = day.kind;
  // The position in the row becomes the day's enumerator, so the row must be built in calendar
  // order.
  days->rewardDay = static_cast<RewardDay>(index);
  days->rewardValue = day.amount;
  days->dayText = ui::MakeLabel(object, "dayText", "", ui::text_size::Caption, ui::At({0.5f, 1.0f}, {0.0f, -40.0f}, {170.0f, 50.0f}),
                                kDayNormal, true);
  auto* icon = ui::MakeRect(object, "rewardIcon", ui::Centered({0.0f, 10.0f}, {110.0f, 110.0f}))->Add<engine::Image>();
  days->rewardIcon = icon;
  days->rewardText = ui::MakeLabel(object, "rewardText", "", 25.0f, ui::At({0.5f, 0.0f}, {0.0f, 45.0f}, {192.0f, 50.0f}),
                                   kDayNormal);
  ui::OnClick(*button, days, &DailyRewardButton::CollectReward);
  return button;
}

}  // namespace

void RegisterRewardIcons() {
  auto& textures = engine::Eng().GetService<engine::Textures>();
  auto add = [&textures](const char* name, engine::Texture::Fill fill) {
    // A name already registered is left alone, so a second calendar in the same run reuses the
    // textures instead of replacing them.
    if (textures.Has(name)) return;
    auto t = std::make_shared<engine::Texture>(name, kIconSize, kIconSize, std::move(fill));
    t->wrap = engine::TextureWrap::Clamp;
    textures.Register(std::move(t));
  };
  add("icon_cash", IconFill(CashIcon));
  add("icon_diamond", IconFill(DiamondIcon));
  add("icon_gift", IconFill(GiftIcon));
}

engine::SceneObject* AddDailyRewards(engine::SceneObject* canvas, engine::SceneObject* topBar) {
  RegisterRewardIcons();
  const std::vector<DailyRewardDay>& days = LoadedDailyRewards();
  engine::Engine& e = engine::Eng();

  engine::SceneObject* root = e.CreateObject("DailyRewards");
  auto* calendar = root->Add<DailyRewards>();
  auto* pay = root->Add<CustomRewardMethods>();
  pay->cashRewardID = "TotalCash";
  pay->diamondRewardID = "TotalDiamond";
  calendar->rewardMethods = pay;
  calendar->iconCashSprite = "icon_cash";
  calendar->iconDiamondSprite = "icon_diamond";
  calendar->iconSpecialSprite = "icon_gift";

  // The panel: a dimmer that takes the taps meant for the menu under it, and the card.
  engine::SceneObject* panel = ui::MakeFill(canvas, "rewardsCanvas");
  panel->Add<engine::Image>(ui::palette::Overlay);
  calendar->rewardsCanvas = panel;
  // Each day takes its width and a gap, less the gap after the last. Seven days need 7 * 220 - 20
  // = 1520, plus 120 and the padding on both sides. Short calendars fall back to 1100, which still
  // holds the 1000 wide title.
  const float cardWidth = days.size() * (kDaySize.x + kDaySpacing) - kDaySpacing + 2 * ui::kPanelPadding + 120.0f;
  engine::SceneObject* card = ui::MakePanel(panel, "RewardsCard", ui::Centered({}, {std::max(cardWidth, 1100.0f), 800.0f}))->Owner();
  ui::KeepClear(card);  // out from under a banner where the screen leaves room
  engine::Text* title = ui::MakeLabel(card, "DailyRewardsTitle", "DAILY REWARDS", ui::text_size::Heading,
                                      ui::At({0.5f, 1.0f}, {0.0f, -90.0f}, {1000.0f, 100.0f}), ui::palette::Accent, true);
  engine::SceneObject* row = ui::MakeRow(card, "RewardDays", ui::Centered({0.0f, 30.0f}, {}), kDaySpacing)->Owner();
  for (size_t i = 0; i < days.size(); ++i) calendar->rewardsButton.push_back(MakeDayButton(row, i, days[i]));

  // Slate, so the caption's orange and gold fade reads on it.
  engine::Button* claim = ui::MakeButton(card, "claimButton", "CLAIM", ui::At({0.5f, 0.0f}, {0.0f, 120.0f}, ui::kButtonSize), false);
  ui::OnClick(*claim, calendar, &DailyRewards::ClaimReward);
  calendar->claimButton = claim->Owner();
  // Takes the same spot as the claim button, so the two must not be shown together.
  engine::SceneObject* countdown = ui::MakeRect(card, "remainingTimeObject", ui::At({0.5f, 0.0f}, {0.0f, 120.0f}, {900.0f, 100.0f}));
  calendar->Timer = ui::MakeLabel(countdown, "Timer", "", ui::text_size::Heading, ui::Centered({}, {900.0f, 100.0f}));
  calendar->remainingTimeObject = countdown;
  countdown->Hide();
  claim->Owner()->Hide();  // the first check shows one of the two

  engine::Button* close = ui::MakeButton(card, "CloseDailyRewards", "CLOSE", ui::At({1.0f, 1.0f}, {-170.0f, -90.0f}, ui::kSmallButtonSize), false);
  ui::OnClick(*close, calendar, &DailyRewards::CloseDailyRewards);
  panel->Hide();  // a waiting reward opens it

  // Without a top bar the calendar is still complete, but it gets no button to open it by hand.
  if (topBar) {
    engine::Button* open = ui::MakeButton(topBar, "OpenDailyRewards", "DAILY", ui::At({1.0f, 0.5f}, {-160.0f, 0.0f}, ui::kSmallButtonSize));
    ui::OnClick(*open, calendar, &DailyRewards::OpenDailyRewards);
  }

  auto* fade = root->Add<ColorLerp_WithTime>();
  fade->lerpTime = kFadeSeconds;
  fade->Colors = kFadePalette;
  // The caption is found by its child name, so that name must stay in step with what MakeButton
  // gives it. The title and the claim button have to exist before this line.
  fade->ToChangeColors = {title, claim->Owner()->FindChild("Caption")->Get<engine::Text>()};
  return root;
}

void BuildDailyRewardsTest(engine::Scene&) {
  engine::SceneObject* canvas = ui::MakeCanvas("MenuCanvas");
  ui::MakeBackdrop(canvas, "Background");
  // The bar goes under the canvas before the calendar does, since the calendar's panel has to be
  // the last child to draw over it.
  engine::SceneObject* bar = ui::MakePanel(canvas, "MainTopBar_Panel", ui::At({0.5f, 1.0f}, {0.0f, -80.0f}, {1920.0f, 160.0f}))->Owner();
  AddLoader();
  AddDailyRewards(canvas, bar);
}

}  // namespace backlot::content
