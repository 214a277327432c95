// Product name and version, shared by both deliverables.
#pragma once

#define SOLVANE_PRODUCT_NAME "Solvane"
#define SOLVANE_VERSION_TEXT "1.0.0"
constexpr unsigned SOLVANE_VERSION_NUMBER = 0x00010000;

// The processor the build targets, as the about panel's version line names it.
#if defined(__x86_64__)
#define SOLVANE_TARGET_PROCESSOR "x86-64"
#elif defined(__aarch64__)
#define SOLVANE_TARGET_PROCESSOR "ARM-64"
#else
#define SOLVANE_TARGET_PROCESSOR "unknown processor"
#endif
