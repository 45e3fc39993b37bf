// The exit statuses of both programs.
#pragma once

// krel's, as they always were (and krelx's before 2.0.0).
constexpr int kStatusListed = 1;
constexpr int kStatusUsage = 0;
constexpr int kStatusFileNotFound = -1;
constexpr int kStatusSeekFailed = -2;
constexpr int kStatusCorrupted = -4;
constexpr int kStatusUnknownOption = -5;

// krelx's, as javap's: everything asked for was listed; something could not
// be found or listed (the rest was); a wrong command line; a fault of the
// system (output that cannot be written, memory that cannot be had). A pipe
// whose reader closed early ends the run quietly with kExitListed.
constexpr int kExitListed = 0;
constexpr int kExitMissing = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSystem = 3;

// krelx --compare's (docs/compare.md): no difference (kExitListed); a
// difference, none incompatible; a change that breaks an existing client's
// source and none that breaks its binary; a change that breaks a binary.
constexpr int kExitCompatible = 4;
constexpr int kExitSourceIncompatible = 5;
constexpr int kExitBinaryIncompatible = 6;
