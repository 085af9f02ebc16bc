// The version of AuthAccount.dll and MosFact.dll these headers belong to. The build takes its
// project version from the three numbers below, and every Windows binary carries it, with the
// names further down, in its version resource (file and product version MAJOR.MINOR.PATCH.0).
#pragma once

#define MOSRI_VERSION_MAJOR 1
#define MOSRI_VERSION_MINOR 0
#define MOSRI_VERSION_PATCH 0
#define MOSRI_VERSION_STRING "1.0.0"  // "MAJOR.MINOR.PATCH"; the build refuses a mismatch

// One number for preprocessor comparisons: #if MOSRI_VERSION_NUMBER >= 10200 (1.2.0 or later).
#define MOSRI_VERSION_NUMBER (MOSRI_VERSION_MAJOR * 10000 + MOSRI_VERSION_MINOR * 100 + MOSRI_VERSION_PATCH)

// Who makes the binaries, as their version resources say (ProductName, CompanyName,
// LegalCopyright).
#define MOSRI_PRODUCT_NAME "AuthAccount"
#define MOSRI_COMPANY_NAME "AuthAccount developers"
#define MOSRI_COPYRIGHT "Copyright (C) 2026-2027 AuthAccount developers"
