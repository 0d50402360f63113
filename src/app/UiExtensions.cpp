/*
 * Lets each optional UI module add itself to the frame's extensions when its header is found at
 * compile time; with neither, extensions stays untouched.
 */
#include "app/UiExtensions.h"

#if __has_include("settings/ui/SettingsUi.h")
#include "settings/ui/SettingsUi.h"
#define VELLU_HAS_SETTINGS_UI 1
#endif
#if __has_include("search/ui/SearchUi.h")
#include "search/ui/SearchUi.h"
#define VELLU_HAS_SEARCH_UI 1
#endif

void InstallUiExtensions([[maybe_unused]] FrameExtensions& extensions)
{
#ifdef VELLU_HAS_SETTINGS_UI
    InstallSettingsUi(extensions);
#endif
#ifdef VELLU_HAS_SEARCH_UI
    InstallSearchUi(extensions);
#endif
}
