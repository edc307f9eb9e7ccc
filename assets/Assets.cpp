// SPDX-License-Identifier: GPL-3.0-or-later
#include "Assets.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be expanded outside any function that lives in a namespace.
static void RegisterImages()
{
    Q_INIT_RESOURCE(oel_assets_images);
}

void InitAssets()
{
    static const bool Done = (RegisterImages(), true);
    (void)Done;
}
