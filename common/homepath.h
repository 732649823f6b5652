#pragma once

#include <QString>

// Expands a leading %USERPROFILE% or %HOMEPATH% (as stored by the Windows
// version of the program) and returns the canonical path, empty when the file
// does not exist.
QString expandHomePath(const QString &path);
