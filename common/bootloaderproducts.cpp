/*
 * Builds a new list on each call, so a caller may change its copy.
 */
#include "bootloaderproducts.h"

QStringList bootloaderProducts()
{
    return {QStringLiteral("RL DFU"), QStringLiteral("TS DFU MS"),
            QStringLiteral("TS HID Interface"), QStringLiteral("TS DFU Interface")};
}
