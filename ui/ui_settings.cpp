// The process-wide UI settings record with its defaults.
#include "ui/ui_settings.h"

UISettingsRecord UISettings = {100, UI_SKIN_BUILT_IN, 50, 2, 2, 0xff9c68e8};
