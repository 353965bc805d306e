#pragma once

#include <functional>

#include "runtime/uikit/UIDriver.h"

// The driver's commands for alerts, progress displays and pickers, kept apart from the built-in ones.
using UIDriverCommandAdder = std::function<void(const char* name, const char* usage, UIDriver::Command command)>;
void registerModalDriverCommands(const UIDriverCommandAdder& add);
