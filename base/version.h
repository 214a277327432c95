// Product name and version, shared by both deliverables.
#pragma once

#define SOLVANE_PRODUCT_NAME "Solvane"
#define SOLVANE_VERSION_TEXT "1.0.0"
constexpr unsigned SOLVANE_VERSION_NUMBER = 0x00010000;
