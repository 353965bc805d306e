#pragma once

#include <memory>
#include <string>

enum UIUserInterfaceIdiom { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

// The device's identity as the application sees it. The system version is settable so that the
// version-dependent start-up branches can be exercised headlessly.
class UIDevice {
  public:
    static std::shared_ptr<UIDevice> currentDevice();

    const std::string& systemVersion() const { return systemVersion_; }
    // The version as a float, read the way a device reads text as a number: the leading "major.minor"
    // ("8.1.2" gives 8.1); text that does not start with a number gives 0.
    float systemVersionFloat() const;
    void setSystemVersion(std::string version) { systemVersion_ = std::move(version); }

    const std::string& systemName() const { return systemName_; }
    const std::string& model() const { return model_; }
    const std::string& name() const { return name_; }
    // The machine identifier ("hw.machine"), "x86_64" on this build's simulated device.
    const std::string& machine() const { return machine_; }
    void setMachine(std::string machine) { machine_ = std::move(machine); }
    bool isMultitaskingSupported() const { return multitaskingSupported_; }
    void setMultitaskingSupported(bool supported) { multitaskingSupported_ = supported; }

    // Phone by default; tests set a tablet.
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }

    // Back to the defaults (tests).
    void reset();

  private:
    std::string systemVersion_ = "9.3";
    std::string systemName_ = "iPhone OS";
    std::string model_ = "iPhone";
    std::string name_ = "iPhone";
    std::string machine_ = "x86_64";
    bool multitaskingSupported_ = true;
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiomPhone;
};
