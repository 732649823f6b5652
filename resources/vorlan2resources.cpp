/*
 * Registers the embedded Qt resources once, from a function outside any namespace.
 */
#include "vorlan2resources.h"

#include <QtGlobal>

static void initResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(vorlan2);
}

void initVorlan2Resources()
{
    static const bool done = (initResourcesOutsideNamespace(), true);
    Q_UNUSED(done);
}
