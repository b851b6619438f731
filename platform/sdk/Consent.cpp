/*
 * Simulates asking a player for consent, with timers in place of a network. Update, LoadForm and
 * an accepted ShowForm park their outcome in timers_ through After; a poller moves the due ones to
 * the MainThreadQueue, which runs them in the same pump. Update settles the status and the form
 * availability, LoadForm depends on that availability, and the form it hands out leads back to
 * ShowForm.
 */
#include "platform/sdk/Consent.h"

#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/MainThreadQueue.h"

#include <algorithm>
#include <utility>

namespace engine::consent {

void ConsentForm::Show(Completion done) {
  if (service_) service_->ShowForm(std::move(done));
}

ConsentService::ConsentService(Engine& engine) : engine_(engine), queue_(engine.GetService<MainThreadQueue>()) {
  queue_.AddPoller([this] {
    double now = engine_.GetTime().RealTime();
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
      // The small slack lets a timer fire in this frame when rounding leaves now a hair below its
      // due time.
      if (it->due <= now + 1e-9) {
        due.push_back(std::move(*it));
        it = timers_.erase(it);
      } else {
        ++it;
      }
    }
    // Posted only after the loop: a callback may call After, and growing timers_ during the walk
    // would invalidate the iterator.
    for (auto& t : due) queue_.Post(std::move(t.fn));
  });
}

// The same latency as the ad network's requests.
void ConsentService::After(double seconds, std::function<void()> fn) {
  timers_.push_back({engine_.GetTime().RealTime() + seconds, std::move(fn)});
}

void ConsentService::Update(const RequestParameters& parameters, Completion done) {
  After(ads::AdNetwork::kDefaultLatency, [this, parameters, done = std::move(done)] {
    // An injected error is used up here, and leaves the status and form availability as they were.
    if (auto error = std::exchange(updateError_, std::nullopt)) {
      if (done) done(error);
      return;
    }
    const auto& debug = parameters.debugSettings;
    bool testDevice = std::find(debug.testDeviceHashedIds.begin(), debug.testDeviceHashedIds.end(), deviceId_) !=
                      debug.testDeviceHashedIds.end();
    // With the region off, a listed device set to EEA ends as Required; the under-age tag, applied
    // last, turns that into NotRequired.
    bool needs = regionNeedsConsent_;
    if (testDevice && debug.geography != DebugGeography::Disabled) needs = debug.geography == DebugGeography::EEA;
    if (parameters.tagForUnderAgeOfConsent) needs = false;
    if (status_ != ConsentStatus::Obtained) status_ = needs ? ConsentStatus::Required : ConsentStatus::NotRequired;
    formAvailable_ = formConfigured_;
    if (done) done(std::nullopt);
  });
}

void ConsentService::LoadForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
  After(ads::AdNetwork::kDefaultLatency, [this, done = std::move(done)] {
    std::optional<FormError> error = std::exchange(loadError_, std::nullopt);
    // Holds until an Update has succeeded, since formAvailable_ starts false.
    if (!error && !formAvailable_) error = FormError{1, "No consent form is available."};
    if (error) {
      if (done) done(nullptr, error);
      return;
    }
    ++formsLoaded_;
    if (done) done(std::shared_ptr<ConsentForm>(new ConsentForm(this)), std::nullopt);
  });
}

void ConsentService::ShowForm(Completion done) {
  if (formShowing_) {
    queue_.Post([done = std::move(done)] {
      if (done) done(FormError{2, "A consent form is already showing."});
    });
    return;
  }
  if (auto error = std::exchange(showError_, std::nullopt)) {
    queue_.Post([done = std::move(done), error] {
      if (done) done(error);
    });
    return;
  }
  // Set before the wait, so a second Show during it is refused.
  formShowing_ = true;
  ++formsShown_;
  // The player reads the form and answers it.
  After(ads::AdNetwork::kDefaultLatency, [this, done = std::move(done)] {
    formShowing_ = false;
    // Consenting and refusing are both answers: either ends the asking. Dismissing is not one.
    if (answer_ != Answer::Dismiss) status_ = ConsentStatus::Obtained;
    if (done) done(std::nullopt);
  });
}

}  // namespace engine::consent
