#pragma once

// Registers the embedded resources. The resource library is static, so code
// that needs the resources (and tests) call this once before using them.
void initVorlan2Resources();
