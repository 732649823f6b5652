#pragma once

#include <QStringList>

// The USB product strings of the maker's bootloaders, in the order a search
// tries them. The updater window and the command-line tool accept the same
// devices, so the list lives here once.
QStringList bootloaderProducts();
