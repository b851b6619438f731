#pragma once
// Facts about the running program and the few things it asks of the operating system: quitting,
// opening a link, the frame-rate target, the package identifier and the platform it runs on.
#include "platform/core/Engine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AppPlatform { Desktop, Android };

class Application : public Service {
 public:
  // Hands a link to the system. Returns false when the system refused it. The window build
  // installs one that calls SDL_OpenURL; nothing here ever builds a shell command.
  using UrlOpener = std::function<bool(const std::string& url)>;

  static constexpr int DefaultFrameRate = -1;  // no target: the driver runs as fast as it likes
  static constexpr std::string_view DefaultIdentifier = "com.backlot.game";

  explicit Application(Engine& engine);

  // Frames per second the window driver aims for; -1 (or any value <= 0) means no target.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps <= 0 ? DefaultFrameRate : fps; }

  // Asks the engine to stop after the current frame.
  void Quit();

  // Logs "Opening link: <url>", remembers the url and hands it to the installed opener, if any.
  // Refuses (logs an error, returns false) an empty url or one with control characters in it.
  bool OpenUrl(std::string_view url);
  void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
  bool HasUrlOpener() const { return static_cast<bool>(opener_); }
  // Every link asked for so far, oldest first (refused ones are not listed).
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

  // Package identifier ("com.backlot.game"), as the app stores know the game.
  const std::string& Identifier() const { return identifier_; }
  void SetIdentifier(std::string id) { identifier_ = std::move(id); }
  // The app store's web address this build links to (a build setting: scheme and host, no path).
  static std::string_view StoreAddress();
  // The build's version, "major.minor.patch".
  const std::string& Version() const { return version_; }

  AppPlatform Platform() const { return platform_; }
  void SetPlatform(AppPlatform p) { platform_ = p; }
  bool IsMobile() const { return platform_ == AppPlatform::Android; }

  // Whether the network can be reached. False unless a driver says otherwise.
  bool InternetReachable() const { return internetReachable_; }
  void SetInternetReachable(bool reachable) { internetReachable_ = reachable; }

 private:
  Engine& engine_;
  int targetFrameRate_ = DefaultFrameRate;
  UrlOpener opener_;
  std::vector<std::string> openedUrls_;
  std::string identifier_{DefaultIdentifier};
  std::string version_;
  AppPlatform platform_ = AppPlatform::Desktop;
  bool internetReachable_ = false;
};

}  // namespace engine
