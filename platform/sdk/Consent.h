#pragma once
// The simulated user-consent service of the ad network: an update of the consent information
// with request parameters, form availability, loading and showing the consent form, and the
// consent status. Whether the player's region needs consent is a setting (default: it does not).
// Results arrive on the main thread through the SDK queue, after the network latency.
#include "platform/core/Engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class MainThreadQueue;
}

namespace engine::consent {

enum class DebugGeography { Disabled, EEA, NotEEA };

// Debug settings apply only on the devices whose hashed identifiers they list.
struct DebugSettings {
  DebugGeography geography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct RequestParameters {
  bool tagForUnderAgeOfConsent = false;  // a tagged player is never asked
  DebugSettings debugSettings;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

struct FormError {
  int code = 0;
  std::string message;
};

using Completion = std::function<void(std::optional<FormError> error)>;

class ConsentService;

class ConsentForm {
 public:
  // Shows the form; `done` runs once the player has dealt with it.
  void Show(Completion done);

 private:
  friend class ConsentService;
  explicit ConsentForm(ConsentService* service) : service_(service) {}
  ConsentService* service_;
};

class ConsentService : public Service {
 public:
  // What the player does with a form put in front of them.
  enum class Answer { Consent, Refuse, Dismiss };  // Dismiss leaves the status as it was

  explicit ConsentService(Engine& engine);

  // --- settings ---------------------------------------------------------------------------------
  void SetRegionNeedsConsent(bool needs) { regionNeedsConsent_ = needs; }
  void SetFormAvailable(bool available) { formConfigured_ = available; }
  void SetAnswer(Answer answer) { answer_ = answer; }
  // The next update / form load / form show fails with this error.
  void FailNextUpdate(FormError error) { updateError_ = std::move(error); }
  void FailNextLoad(FormError error) { loadError_ = std::move(error); }
  void FailNextShow(FormError error) { showError_ = std::move(error); }
  // This device's hashed identifier (32 hexadecimal digits).
  const std::string& DeviceHashedId() const { return deviceId_; }
  void SetDeviceHashedId(std::string id) { deviceId_ = std::move(id); }

  // --- the service ------------------------------------------------------------------------------
  void Update(const RequestParameters& parameters, Completion done);
  bool IsConsentFormAvailable() const { return formAvailable_; }
  ConsentStatus Status() const { return status_; }
  void LoadForm(std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)> done);

  // --- checks -----------------------------------------------------------------------------------
  bool FormShowing() const { return formShowing_; }
  int FormsShown() const { return formsShown_; }
  int FormsLoaded() const { return formsLoaded_; }

 private:
  friend class ConsentForm;
  void ShowForm(Completion done);
  void After(double seconds, std::function<void()> fn);

  Engine& engine_;
  MainThreadQueue& queue_;
  bool regionNeedsConsent_ = false;
  bool formConfigured_ = true;
  Answer answer_ = Answer::Consent;
  std::optional<FormError> updateError_, loadError_, showError_;
  std::string deviceId_ = "0F3E9A6C2B8D41577E0C5A9B3D1F6E28";
  bool formAvailable_ = false;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool formShowing_ = false;
  int formsShown_ = 0;
  int formsLoaded_ = 0;
  struct Timer {
    double due;
    std::function<void()> fn;
  };
  std::vector<Timer> timers_;
};

}  // namespace engine::consent
