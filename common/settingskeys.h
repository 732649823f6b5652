#pragma once

// Every key of the one settings store, so that two front ends never spell
// one differently.
namespace SettingsKeys {
// The interface language as a locale name ("ru", "en", "ru_RU").
constexpr const char kLanguage[] = "UI/Language";
// The serial port the configurator last connected to.
constexpr const char kPort[] = "Port";
// The folder of the last preset saved or loaded.
constexpr const char kPresetDir[] = "PresetDir";
// The firmware package last dropped on the updater.
constexpr const char kDropAreaFile[] = "UI/DropArea_File";
// The RS-485 line parameters group and the device address inside it.
constexpr const char kRs485Group[] = "RS485";
constexpr const char kRs485Address[] = "Address";
} // namespace SettingsKeys
