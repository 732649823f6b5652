/*
 * Defines the one shared record, which starts with both flags false.
 */
#include "firmwarehandover.h"

FirmwareHandover firmwareHandover;
