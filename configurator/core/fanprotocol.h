#pragma once

// Facts of the fan emulator's serial protocol that the host and the device
// (and the device lab that stands in for it) must agree on.
namespace FanProtocol {
// Four ASCII digits the firmware expects after "E" before it erases its
// configuration; anything else is not a factory reset.
constexpr const char kFactoryResetCode[] = "7305";
// Records are numbered with two hexadecimal digits on the wire, 00 to 1a.
constexpr int kMaxRecords = 27;
} // namespace FanProtocol
