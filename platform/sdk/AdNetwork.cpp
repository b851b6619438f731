/*
 * Simulates an advert network inside the process, with timers in place of requests. A load is
 * recorded and given a timer; Poll, called by the main-thread queue, fires due timers, which
 * decide between success and failure and post the matching callback. Showing a full-screen advert
 * fills the single showing_ slot and covers the app until Poll finds its time is up or one of the
 * ending calls is made. The network keeps only weak references to banners and adverts, and clears
 * their pointer to itself when it is destroyed.
 */
#include "platform/sdk/AdNetwork.h"

#include "platform/sdk/AppLifecycle.h"
#include "platform/sdk/MainThreadQueue.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace engine::ads {

namespace {

constexpr double kEpsilon = 1e-9;  // a due time reached up to rounding counts as reached

// The order must follow the values of AdFormat: FormatName indexes this array by value and
// FormatFromName casts the index back.
constexpr std::array<std::string_view, kFormatCount> kFormatNames = {"banner", "mrec", "interstitial", "rewarded",
                                                                     "appopen"};

// The mediation adapters this network reports at start-up, by class name.
constexpr std::array<std::string_view, 2> kAdapters = {"com.backlot.sim.HouseAdapter", "com.backlot.sim.PartnerAdapter"};

// Revenue reported for one impression, by format (micros of US dollars).
int64_t ImpressionValue(AdFormat format) {
  // 2400 micros are 0.0024 dollars. The default covers both banner formats.
  switch (format) {
    case AdFormat::Interstitial: return 2400;
    case AdFormat::Rewarded: return 4100;
    case AdFormat::AppOpen: return 1300;
    default: return 200;
  }
}

}  // namespace

std::string_view FormatName(AdFormat format) { return kFormatNames[static_cast<size_t>(format)]; }

std::optional<AdFormat> FormatFromName(std::string_view name) {
  for (size_t i = 0; i < kFormatNames.size(); ++i)
    if (kFormatNames[i] == name) return static_cast<AdFormat>(i);
  return std::nullopt;
}

std::string ResponseInfo::ToString() const {
  return fmt::format("{{ responseId: {}, adapter: {}, adUnit: {} }}", responseId, adapterClass, adUnitId);
}

// --- banner views ----------------------------------------------------------------------------------

BannerView::BannerView(AdNetwork* network, std::string adUnitId, AdSize size, AdPosition position)
    : network_(network), adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

BannerView::~BannerView() = default;

// The network stores a weak reference, so the view lives as long as the game, or a load still in
// progress, holds it.
std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
  AdNetwork& network = AdNetwork::Current();
  std::shared_ptr<BannerView> view(new BannerView(&network, std::move(adUnitId), size, position));
  network.banners_.push_back(view);
  return view;
}

void BannerView::LoadAd(const AdRequest&) {
  if (destroyed_ || !network_) return;
  network_->LoadBanner(shared_from_this());
}

// Calling this before the load has finished is allowed: the wish is kept in visible_, which
// LoadBanner passes on when it marks the view loaded. After Destroy it has no effect, since Change
// forces visible_ to false.
void BannerView::Show() { Change(loaded_, true, destroyed_); }
void BannerView::Hide() { Change(loaded_, false, destroyed_); }
void BannerView::Destroy() { Change(loaded_, false, true); }

void BannerView::SetPosition(AdPosition position) {
  if (!destroyed_) position_ = position;
}

// The three flags change together here, with the earlier on-screen state taken first so that the
// network can recognise the moment a banner appears.
void BannerView::Change(bool loaded, bool visible, bool destroyed) {
  bool was = OnScreen();
  loaded_ = loaded;
  visible_ = visible && !destroyed;
  destroyed_ = destroyed;
  if (network_) network_->BannerChanged(*this, was);
}

// --- full-screen adverts ---------------------------------------------------------------------------

FullScreenAd::FullScreenAd(AdNetwork* network, AdFormat format, ResponseInfo info, double loadedAt)
    : network_(network), format_(format), info_(std::move(info)), loadedAt_(loadedAt) {}

FullScreenAd::~FullScreenAd() = default;

// An advert can be shown once, and its age must be strictly below the lifetime; at exactly that
// age it has expired.
bool FullScreenAd::CanShowAd() const {
  return network_ && !shown_ && !destroyed_ && network_->Now() - loadedAt_ < network_->lifetime_;
}

// Once the network is gone this does nothing, and no failure event is raised.
void FullScreenAd::Present(std::function<void(const Reward&)> onReward) {
  if (network_) network_->ShowFullScreen(shared_from_this(), std::move(onReward));
}

void InterstitialAd::Load(std::string adUnitId, const AdRequest&, LoadCallback done) {
  AdNetwork::Current().LoadFullScreen<InterstitialAd>(AdFormat::Interstitial, std::move(adUnitId), std::move(done));
}

void RewardedAd::Load(std::string adUnitId, const AdRequest&, LoadCallback done) {
  AdNetwork::Current().LoadFullScreen<RewardedAd>(AdFormat::Rewarded, std::move(adUnitId), std::move(done));
}

void AppOpenAd::Load(std::string adUnitId, ScreenOrientation, const AdRequest&, LoadCallback done) {
  AdNetwork::Current().LoadFullScreen<AppOpenAd>(AdFormat::AppOpen, std::move(adUnitId), std::move(done));
}

// --- the network -----------------------------------------------------------------------------------

AdNetwork::AdNetwork(Engine& engine)
    : engine_(engine), queue_(engine.GetService<MainThreadQueue>()), lifecycle_(engine.GetService<AppLifecycle>()) {
  queue_.AddPoller([this] { Poll(); });
  lifecycle_.BackgroundChanged += [this](bool inBackground) {
    AppStateChanged.Raise(inBackground ? AppState::Background : AppState::Foreground);
  };
}

// The cleared pointer is what LoadAd, Change, CanShowAd and Present test before they use the
// network.
AdNetwork::~AdNetwork() {
  // Objects the game still holds outlive the network: they go quiet.
  for (auto& weak : banners_)
    if (auto view = weak.lock()) view->network_ = nullptr;
  for (auto& weak : fullScreenAds_)
    if (auto ad = weak.lock()) ad->network_ = nullptr;
}

AdNetwork& AdNetwork::Current() { return Engine::Current().GetService<AdNetwork>(); }

double AdNetwork::Now() const { return engine_.GetTime().RealTime(); }

void AdNetwork::Post(std::function<void()> fn) { queue_.Post(std::move(fn)); }

// The order number separates timers due at the same instant. Even a delay of 0 waits for a poll,
// because nothing is run here.
void AdNetwork::After(double seconds, std::function<void()> fn) {
  timers_.push_back({Now() + seconds, ++timerOrder_, std::move(fn)});
}

// The simulated failure is thrown to the caller at once, before any timer is set. Otherwise fill_
// and latency_ are read again when the timer fires, so a change made during the wait shows in the
// status; a latency of 0.25 is reported as 250 ms.
void AdNetwork::Initialize(std::function<void(const InitializationStatus&)> done) {
  if (initializeThrows_) throw std::runtime_error("the ad network cannot start: this build has no application id");
  After(latency_, [this, done = std::move(done)] {
    initialized_ = true;
    InitializationStatus status;
    for (std::string_view name : kAdapters) {
      AdapterStatus a;
      a.state = fill_ ? AdapterStatus::State::Ready : AdapterStatus::State::NotReady;
      a.description = fill_ ? "Ready." : "Timed out: no network.";
      a.latencyMillis = static_cast<int>(latency_ * 1000);
      status.adapters.emplace(std::string(name), std::move(a));
    }
    if (done) Post([done, status] { done(status); });
  });
}

// A setting for the unit overrides the general one, so a unit can fill while fill_ is false, and
// the reverse. Loads ask when their timer fires, not when they are requested.
std::optional<AdError> AdNetwork::LoadError(const std::string& adUnitId) const {
  if (adUnitId.empty()) return AdError{"The ad unit id is empty."};
  auto it = unitFill_.find(adUnitId);
  bool fills = it != unitFill_.end() ? it->second : fill_;
  if (!fills) return AdError{std::string(kNoFill)};
  return std::nullopt;
}

// Called only for full-screen loads that succeed, so failed ones use up no number.
ResponseInfo AdNetwork::NextResponse(const std::string& adUnitId) {
  return ResponseInfo{fmt::format("sim-{}", ++responses_), std::string(kAdapters[0]), adUnitId};
}

template <typename T>
void AdNetwork::LoadFullScreen(AdFormat format, std::string adUnitId,
                               std::function<void(std::shared_ptr<T>, std::optional<AdError>)> done) {
  // Recorded before the outcome is known. The id is copied here because the closure below moves it
  // away.
  loads_.push_back({format, adUnitId, Now()});
  After(latency_, [this, format, adUnitId = std::move(adUnitId), done = std::move(done)] {
    // The callback gets either a null advert with an error, or an advert with no error.
    if (auto error = LoadError(adUnitId)) {
      if (done) Post([done, error] { done(nullptr, error); });
      return;
    }
    // The age counts from this moment, the end of the load, not from the request.
    std::shared_ptr<T> ad(new T(this, format, NextResponse(adUnitId), Now()));
    // Only a weak reference is kept, so the posted callback carries the advert to the game; with
    // no callback it is freed when this closure returns.
    fullScreenAds_.push_back(ad);
    if (done) Post([done, ad] { done(ad, std::nullopt); });
  });
}

void AdNetwork::LoadBanner(const std::shared_ptr<BannerView>& view) {
  AdFormat format = view->Size() == AdSize::MediumRectangle() ? AdFormat::MediumRectangle : AdFormat::Banner;
  loads_.push_back({format, view->AdUnitId(), Now()});
  // A reload marks the view as not loaded for the length of the wait but keeps its visibility.
  view->Change(false, view->visible_, view->destroyed_);
  After(latency_, [this, view] {
    if (auto error = LoadError(view->AdUnitId())) {
      Post([view, error] { view->OnBannerAdLoadFailed.Raise(*error); });
      return;
    }
    // Visibility and destruction are read afresh, so a Show, Hide or Destroy made during the wait
    // is respected.
    view->Change(true, view->visible_, view->destroyed_);
    Post([view] { view->OnBannerAdLoaded.Raise(); });
  });
}

// Counts only the change from off screen to on screen, so a second Show on a visible banner adds
// nothing.
void AdNetwork::BannerChanged(const BannerView& view, bool wasOnScreen) {
  if (!wasOnScreen && view.OnScreen()) {
    AdFormat format = view.Size() == AdSize::MediumRectangle() ? AdFormat::MediumRectangle : AdFormat::Banner;
    ++shown_[static_cast<size_t>(format)];
  }
}

// The order of the tests matters: CanShowAd is also false for destroyed and shown adverts, so
// those come first and what remains is expiry. A refusal leaves shown_ alone, so an advert refused
// because of another one, or in the background, can be tried again.
void AdNetwork::ShowFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void(const Reward&)> onReward) {
  const char* refusal = nullptr;
  if (ad->destroyed_) refusal = "The ad was destroyed.";
  else if (ad->shown_) refusal = "The ad has already been shown.";
  else if (!ad->CanShowAd()) refusal = "The ad has expired.";
  else if (showing_) refusal = "Another full-screen ad is showing.";
  else if (lifecycle_.InBackground()) refusal = "The app is in the background.";
  if (refusal) {
    Post([ad, error = AdError{refusal}] { ad->OnAdFullScreenContentFailed.Raise(error); });
    return;
  }
  ad->shown_ = true;
  // Holds a strong reference, so the advert survives even if the game drops it while it is on
  // screen.
  showing_ = Showing{ad, Now(), std::move(onReward)};
  ++shown_[static_cast<size_t>(ad->Format())];
  // One post for all three events keeps them together and in this order.
  Post([ad] {
    ad->OnAdFullScreenContentOpened.Raise();
    ad->OnAdImpressionRecorded.Raise();
    ad->OnAdPaid.Raise(AdValue{ImpressionValue(ad->Format()), "USD"});
  });
  lifecycle_.SetCovered(true);
}

// Needs showing_ to be set, which each caller checks. The slot is emptied first, so it is free for
// another advert once the events are handled.
void AdNetwork::EndFullScreen(Ending how) {
  Showing ending = std::move(*showing_);
  showing_.reset();
  const auto& ad = ending.ad;
  // Only a rewarded advert watched to its end pays, and the reward is posted before the closing
  // event. Closing early gives none.
  if (how == Ending::Watched && ad->Format() == AdFormat::Rewarded && ending.onReward)
    Post([onReward = ending.onReward] { onReward(Reward{"Reward", 1}); });
  if (how == Ending::Failed)
    Post([ad, error = AdError{"The ad failed to show."}] { ad->OnAdFullScreenContentFailed.Raise(error); });
  else
    Post([ad] { ad->OnAdFullScreenContentClosed.Raise(); });
  lifecycle_.SetCovered(false);  // the resume comes after the closing events
}

// Ends the advert as if its full time had passed. Like the calls below, it returns false and
// changes nothing when no advert is showing.
bool AdNetwork::WatchFullScreen() {
  if (!showing_) return false;
  EndFullScreen(Ending::Watched);
  return true;
}

bool AdNetwork::CloseFullScreen() {
  if (!showing_) return false;
  EndFullScreen(Ending::Closed);
  return true;
}

bool AdNetwork::FailFullScreen() {
  if (!showing_) return false;
  EndFullScreen(Ending::Failed);
  return true;
}

// A click leaves the advert on screen and can be repeated.
bool AdNetwork::ClickFullScreen() {
  if (!showing_) return false;
  Post([ad = showing_->ad] { ad->OnAdClicked.Raise(); });
  return true;
}

void AdNetwork::Poll() {
  double now = Now();
  // Timers due now, in the order they fall due; timers they add wait for the next poll.
  std::vector<Timer> due;
  // Due timers are moved out before any runs, because a callback may call After and push into
  // timers_, which would invalidate iterators into it.
  auto split = std::stable_partition(timers_.begin(), timers_.end(),
                                     [now](const Timer& t) { return t.due > now + kEpsilon; });
  std::move(split, timers_.end(), std::back_inserter(due));
  timers_.erase(split, timers_.end());
  // Insertion order is not enough when delays differ: a timer set at 0 for 1.0 s and one set at
  // 0.1 for 0.2 s fall due at 1.0 and 0.3, so a late poll must run the second first.
  std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
    return a.due < b.due || (a.due == b.due && a.order < b.order);
  });
  for (auto& t : due) t.fn();

  if (showing_) {
    double length = showing_->ad->Format() == AdFormat::Rewarded ? kRewardedSeconds : kFullScreenSeconds;
    if (now + kEpsilon >= showing_->since + length) EndFullScreen(Ending::Watched);
  }
  // Drops entries whose object is gone, so the lists do not grow over a long run.
  std::erase_if(banners_, [](const auto& w) { return w.expired(); });
  std::erase_if(fullScreenAds_, [](const auto& w) { return w.expired(); });
}

std::optional<FullScreenModel> AdNetwork::FullScreen() const {
  if (!showing_) return std::nullopt;
  const auto& ad = *showing_->ad;
  bool rewarded = ad.Format() == AdFormat::Rewarded;
  double length = rewarded ? kRewardedSeconds : kFullScreenSeconds;
  // Between the end of an advert's time and the next poll the difference is negative, so the
  // remaining time is held at 0.
  return FullScreenModel{ad.Format(), ad.AdUnitId(), std::max(0.0, showing_->since + length - Now()), !rewarded};
}

// Lists banners in the order they were created.
std::vector<BannerModel> AdNetwork::VisibleBanners() const {
  std::vector<BannerModel> out;
  for (const auto& weak : banners_) {
    auto view = weak.lock();
    if (!view || !view->OnScreen()) continue;
    AdFormat format = view->Size() == AdSize::MediumRectangle() ? AdFormat::MediumRectangle : AdFormat::Banner;
    out.push_back({format, view->AdUnitId(), view->Size(), view->Position()});
  }
  return out;
}

// Lists requests, not successes: failed loads are included, repeats are kept, and the oldest comes
// first.
std::vector<std::string> AdNetwork::LoadedUnits(AdFormat format) const {
  std::vector<std::string> out;
  for (const auto& l : loads_)
    if (l.format == format) out.push_back(l.adUnitId);
  return out;
}

}  // namespace engine::ads
