#pragma once
// The simulated ad network the game's adverts run on: start-up with per-adapter status, banner
// views (standard and medium rectangle), interstitial, rewarded and app-open adverts with their
// events, the network's public test ad units and an application-state notifier.
//
// Everything is deterministic and runs on the engine's real clock: start-up and every load
// complete `Latency()` seconds (0.5) after they were asked for, and fill or fail as the run is
// configured (`--ads fill|none`, the script command `ads`, per-unit overrides in tests). A
// full-screen advert covers the game (the application pauses, then resumes when it closes) and,
// unless the player acts first, closes by itself: interstitial and app-open adverts after 5 s, a
// rewarded video after 10 s, watched to the end (reward, then close).
//
// Results and events reach the game on the main thread through the SDK queue (MainThreadQueue).
// Destroying an SDK object stops nothing already under way: a load in flight still reports its
// result and an advert on screen still closes with its events; a destroyed object can no longer
// be loaded, shown or put on screen.
#include "platform/core/Engine.h"
#include "platform/render/Screen.h"
#include "platform/sdk/Event.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class AppLifecycle;
class MainThreadQueue;
}  // namespace engine

namespace engine::ads {

enum class AdFormat { Banner, MediumRectangle, Interstitial, Rewarded, AppOpen };
inline constexpr size_t kFormatCount = 5;
// "banner", "mrec", "interstitial", "rewarded", "appopen" (the names scripts use).
std::string_view FormatName(AdFormat format);
std::optional<AdFormat> FormatFromName(std::string_view name);

// The network's public test units. Both banner sizes share one unit.
namespace test_units {
inline constexpr std::string_view Banner = "sim-test/banner";
inline constexpr std::string_view Interstitial = "sim-test/interstitial";
inline constexpr std::string_view Rewarded = "sim-test/rewarded";
inline constexpr std::string_view AppOpen = "sim-test/app-open";
}  // namespace test_units

// What the game sends with a load. The game always sends an empty one.
struct AdRequest {
  std::vector<std::string> keywords;
};

struct AdError {
  std::string message;
};

// Revenue of one impression.
struct AdValue {
  int64_t valueMicros = 0;  // millionths of the currency unit
  std::string currencyCode;
};

struct Reward {
  std::string type;
  double amount = 0;
};

// Which unit and adapter served a loaded advert.
struct ResponseInfo {
  std::string responseId;
  std::string adapterClass;
  std::string adUnitId;
  std::string ToString() const;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// In density-independent pixels.
struct AdSize {
  int width = 0;
  int height = 0;
  static constexpr AdSize Banner() { return {320, 50}; }
  static constexpr AdSize MediumRectangle() { return {300, 250}; }
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AppState { Foreground, Background };

struct AdapterStatus {
  enum class State { NotReady, Ready };
  State state = State::NotReady;
  std::string description;
  int latencyMillis = 0;
};

struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapters;  // by adapter class name
  const std::map<std::string, AdapterStatus>& AdapterStatusMap() const { return adapters; }
};

class AdNetwork;

// A banner on the screen's edge or corner. Created hidden; Show() puts it on screen once it has
// loaded. Hold it in a shared_ptr; capture it weakly in its own handlers.
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
  ~BannerView();

  Event<> OnBannerAdLoaded;
  Event<const AdError&> OnBannerAdLoadFailed;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  void SetPosition(AdPosition position);

  const std::string& AdUnitId() const { return adUnitId_; }
  AdSize Size() const { return size_; }
  AdPosition Position() const { return position_; }
  bool IsLoaded() const { return loaded_; }
  bool IsDestroyed() const { return destroyed_; }
  bool OnScreen() const { return loaded_ && visible_ && !destroyed_; }

 private:
  friend class AdNetwork;
  BannerView(AdNetwork* network, std::string adUnitId, AdSize size, AdPosition position);
  void Change(bool loaded, bool visible, bool destroyed);

  AdNetwork* network_;  // null once the network is gone
  std::string adUnitId_;
  AdSize size_;
  AdPosition position_;
  bool loaded_ = false, visible_ = false, destroyed_ = false;
};

// What the interstitial, rewarded and app-open adverts share.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd();

  Event<const AdValue&> OnAdPaid;
  Event<> OnAdImpressionRecorded;
  Event<> OnAdClicked;
  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;
  Event<const AdError&> OnAdFullScreenContentFailed;

  // Loaded, never shown, not destroyed and not expired.
  bool CanShowAd() const;
  void Destroy() { destroyed_ = true; }
  bool IsDestroyed() const { return destroyed_; }
  AdFormat Format() const { return format_; }
  const std::string& AdUnitId() const { return info_.adUnitId; }
  const ResponseInfo& GetResponseInfo() const { return info_; }

 protected:
  FullScreenAd(AdNetwork* network, AdFormat format, ResponseInfo info, double loadedAt);
  void Present(std::function<void(const Reward&)> onReward);

 private:
  friend class AdNetwork;
  AdNetwork* network_;  // null once the network is gone
  AdFormat format_;
  ResponseInfo info_;
  double loadedAt_;  // real time
  bool shown_ = false;
  bool destroyed_ = false;
};

class InterstitialAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error)>;
  static void Load(std::string adUnitId, const AdRequest& request, LoadCallback done);
  void Show() { Present({}); }

 private:
  friend class AdNetwork;
  using FullScreenAd::FullScreenAd;
};

class RewardedAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<AdError> error)>;
  static void Load(std::string adUnitId, const AdRequest& request, LoadCallback done);
  // `onReward` runs once, when the video was watched to the end, before the closed event.
  void Show(std::function<void(const Reward&)> onReward) { Present(std::move(onReward)); }

 private:
  friend class AdNetwork;
  using FullScreenAd::FullScreenAd;
};

class AppOpenAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;
  static void Load(std::string adUnitId, ScreenOrientation orientation, const AdRequest& request, LoadCallback done);
  void Show() { Present({}); }

 private:
  friend class AdNetwork;
  using FullScreenAd::FullScreenAd;
};

// The full-screen advert on screen, for the window front end (a panel with a countdown and, when
// closable, a close button) and for checks.
struct FullScreenModel {
  AdFormat format;
  std::string adUnitId;
  double remainingSeconds;  // until it closes by itself
  bool closable;            // a rewarded video plays to its end; the others have a close button
};

struct BannerModel {
  AdFormat format;  // Banner or MediumRectangle
  std::string adUnitId;
  AdSize size;
  AdPosition position;
};

struct LoadRecord {
  AdFormat format;
  std::string adUnitId;
  double realTime;  // when the load was asked for
};

class AdNetwork : public Service {
 public:
  static constexpr double kDefaultLatency = 0.5;      // seconds of real time
  static constexpr double kFullScreenSeconds = 5.0;   // interstitial and app-open
  static constexpr double kRewardedSeconds = 10.0;    // a rewarded video watched to the end
  static constexpr double kDefaultAdLifetime = 3600.0;  // a loaded advert expires after this
  static constexpr std::string_view kNoFill = "No ad to show.";

  explicit AdNetwork(Engine& engine);
  ~AdNetwork() override;

  // --- how this run's network behaves ---------------------------------------------------------
  // Every request fills (true) or fails (false), decided when the load completes.
  void SetFill(bool fill) { fill_ = fill; }
  bool Fill() const { return fill_; }
  // One unit fills or fails whatever the network does (tests of the price floors).
  void SetUnitFill(const std::string& adUnitId, bool fill) { unitFill_[adUnitId] = fill; }
  void ClearUnitFills() { unitFill_.clear(); }
  void SetLatency(double seconds) { latency_ = seconds >= 0 ? seconds : latency_; }
  double Latency() const { return latency_; }
  void SetAdLifetime(double seconds) { lifetime_ = seconds > 0 ? seconds : lifetime_; }
  // Initialize() throws, as a build without a configured application id would.
  void SetInitializeThrows(bool throws) { initializeThrows_ = throws; }

  // --- start-up -------------------------------------------------------------------------------
  // The network has no threads of its own: its events always come through the main-thread queue.
  // The game asks for that at start-up; the setting is kept so it can be read back.
  void SetRaiseEventsOnMainThread(bool on) { raiseOnMainThread_ = on; }
  bool RaisesEventsOnMainThread() const { return raiseOnMainThread_; }
  // Starts the network; `done` runs once it is ready, with the state of each mediation adapter
  // (ready when the network fills, else not ready). Throws std::runtime_error when told to.
  void Initialize(std::function<void(const InitializationStatus&)> done);
  bool Initialized() const { return initialized_; }

  // The application-state notifier: raised on the main thread when the game goes to the
  // background or comes back to the foreground.
  Event<AppState> AppStateChanged;

  // --- the player, on the full-screen advert showing ------------------------------------------
  // Each returns false when no full-screen advert is showing.
  bool WatchFullScreen();  // to the end: a rewarded video grants its reward; then it closes
  bool CloseFullScreen();  // closes it (a rewarded video without its reward)
  bool FailFullScreen();   // it fails to show and goes away
  bool ClickFullScreen();  // a tap on the advert

  // --- what is on screen and what was asked for ----------------------------------------------
  std::optional<FullScreenModel> FullScreen() const;
  std::vector<BannerModel> VisibleBanners() const;
  // Adverts of this format that went on screen since the run began.
  int ShownCount(AdFormat format) const { return shown_[static_cast<size_t>(format)]; }
  const std::vector<LoadRecord>& Loads() const { return loads_; }
  // The unit ids loaded for one format, in order.
  std::vector<std::string> LoadedUnits(AdFormat format) const;

 private:
  friend class BannerView;
  friend class FullScreenAd;
  friend class InterstitialAd;
  friend class RewardedAd;
  friend class AppOpenAd;

  enum class Ending { Watched, Closed, Failed };
  struct Timer {
    double due;
    uint64_t order;
    std::function<void()> fn;
  };
  struct Showing {
    std::shared_ptr<FullScreenAd> ad;
    double since;
    std::function<void(const Reward&)> onReward;
  };

  static AdNetwork& Current();
  template <typename T>
  void LoadFullScreen(AdFormat format, std::string adUnitId,
                      std::function<void(std::shared_ptr<T>, std::optional<AdError>)> done);
  void LoadBanner(const std::shared_ptr<BannerView>& view);
  void BannerChanged(const BannerView& view, bool wasOnScreen);
  void ShowFullScreen(const std::shared_ptr<FullScreenAd>& ad, std::function<void(const Reward&)> onReward);
  void EndFullScreen(Ending how);
  std::optional<AdError> LoadError(const std::string& adUnitId) const;
  ResponseInfo NextResponse(const std::string& adUnitId);
  void After(double seconds, std::function<void()> fn);
  void Poll();
  void Post(std::function<void()> fn);
  double Now() const;

  Engine& engine_;
  MainThreadQueue& queue_;
  AppLifecycle& lifecycle_;
  bool fill_ = true;
  std::map<std::string, bool> unitFill_;
  double latency_ = kDefaultLatency;
  double lifetime_ = kDefaultAdLifetime;
  bool initializeThrows_ = false;
  bool raiseOnMainThread_ = false;
  bool initialized_ = false;
  std::vector<Timer> timers_;
  uint64_t timerOrder_ = 0;
  std::optional<Showing> showing_;
  std::vector<std::weak_ptr<BannerView>> banners_;
  std::vector<std::weak_ptr<FullScreenAd>> fullScreenAds_;
  std::array<int, kFormatCount> shown_{};
  std::vector<LoadRecord> loads_;
  uint64_t responses_ = 0;
};

}  // namespace engine::ads
