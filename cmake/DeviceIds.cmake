# The maker's USB identifiers live here and nowhere else: the C++ header
# (deviceids.h), the udev rules and the device lab are all generated from them.
set(VORLAN2_USB_VID "1209")          # vendor (pid.codes range used by the maker)
set(VORLAN2_USB_PID_FAN "7a31")      # fan emulator, CDC-ACM virtual COM port
set(VORLAN2_USB_PID_BOOTLOADER "7a32") # HID bootloader
set(VORLAN2_USB_MANUFACTURER "Tessel Works")
