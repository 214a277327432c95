// The process-wide UI settings record with its defaults.
#include "ui/ui_settings.h"

UISettingsRecord UISettings = UI_SETTINGS_DEFAULTS;
