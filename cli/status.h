// The exit statuses of both programs.
#pragma once

constexpr int kStatusListed = 1;
constexpr int kStatusUsage = 0;
constexpr int kStatusFileNotFound = -1;
constexpr int kStatusSeekFailed = -2;
constexpr int kStatusCorrupted = -4;
constexpr int kStatusUnknownOption = -5;
