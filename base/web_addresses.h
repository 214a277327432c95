// The program's web addresses: the maker's page, the user manual and the
// community chat invitation, opened from the settings menu and the about panel.
#pragma once

#define SOLVANE_WEBSITE_ADDRESS L"https://kovel.audio/solvane/"
#define SOLVANE_MANUAL_ADDRESS L"https://kovel.audio/solvane/manual/"
#define SOLVANE_COMMUNITY_ADDRESS L"https://kovel.audio/community/"
