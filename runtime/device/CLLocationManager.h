#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CLLocation {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const CLLocation&) const = default;
};

class CLLocationManager;

class CLLocationManagerDelegate {
  public:
    virtual ~CLLocationManagerDelegate() = default;
    virtual void didUpdateLocations(CLLocationManager& manager, const std::vector<CLLocation>& locations) {}
    virtual void didFailWithError(CLLocationManager& manager, const std::string& error) {}
};

// Coarse position of the simulated device. Services are off by default; a manager that updates hears the
// fixes and failures the simulation delivers, on the main run loop, through its weak delegate. Main thread,
// except the static setters and readers, which are safe from any thread.
class CLLocationManager : public std::enable_shared_from_this<CLLocationManager> {
  public:
    static constexpr double kCLLocationAccuracyBest = -1;

    static std::shared_ptr<CLLocationManager> create();
    static bool locationServicesEnabled();

    void setDelegate(std::weak_ptr<CLLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    double desiredAccuracy = kCLLocationAccuracyBest;
    double distanceFilter = 0;

    // The system's last known position; nothing before any fix.
    std::optional<CLLocation> location() const;
    void requestWhenInUseAuthorization() { authorizationRequested_ = true; }
    bool authorizationRequested() const { return authorizationRequested_; }
    // Updating only while services are enabled.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const { return updating_; }

    // --- the simulation (tests and the host's QZ_LOCATION) ---
    static void setServicesEnabled(bool enabled);
    static void setLastKnownLocation(std::optional<CLLocation> location);
    // A fix (it also becomes the last known position) or a failure for every updating manager, posted.
    static void deliverLocation(const CLLocation& location);
    static void deliverError(const std::string& error);
    static void reset();

    struct Key {
      private:
        Key() = default;
        friend class CLLocationManager;
    };
    explicit CLLocationManager(Key) {}

  private:
    std::weak_ptr<CLLocationManagerDelegate> delegate_;
    bool updating_ = false;
    bool authorizationRequested_ = false;
};
