#pragma once

#include <string>

// Where the application's folders are. The host sets them once at start from its command line; tests set
// them to a temporary folder. Paths are returned without a trailing slash.
//
// home/
//   Documents/            the engine's writable folder
//   Library/Preferences/  user defaults
//   Library/Caches/
//   tmp/
void NSSetHomeDirectory(const std::string& path);
std::string NSHomeDirectory();
std::string NSTemporaryDirectory();
std::string NSDocumentsDirectory();
std::string NSLibraryDirectory();
std::string NSCachesDirectory();
std::string NSPreferencesDirectory();

// The application's read-only resources.
void NSSetMainBundlePath(const std::string& path);
std::string NSMainBundlePath();

// Creates the home's standard folders. False when one cannot be made.
bool NSCreateHomeLayout();
