#include "preferences/PreferencePanes.h"

#include "shell/AppImages.h"

namespace PreferencePanes {

const std::array<PreferencePane, 4> all = { {
    { General, QLatin1String("prefstb_general"), QLatin1String("General"), &AppImages::GeneralPreferences, 366 },
    { Restore, QLatin1String("prefstb_restore"), QLatin1String("Restore"), &AppImages::GeneralBackupTools, 240 },
    { Network, QLatin1String("prefstb_network"), QLatin1String("Network"), &AppImages::Globe, 269 },
    { Advanced, QLatin1String("prefstb_advanced"), QLatin1String("Advanced"), &AppImages::advanced, 198 },
} };

const PreferencePane *byButtonName(const QString &name)
{
    for (const PreferencePane &pane : all) {
        if (name.compare(pane.buttonName, Qt::CaseInsensitive) == 0)
            return &pane;
    }
    return nullptr;
}

} // namespace PreferencePanes
