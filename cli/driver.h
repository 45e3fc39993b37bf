// The command-line driver: arguments, loading the file, the listing or the
// banner, error line and usage text, and the exit status.
#pragma once

// Exit statuses.
constexpr int kStatusListed = 1;
constexpr int kStatusUsage = 0;
constexpr int kStatusFileNotFound = -1;
constexpr int kStatusSeekFailed = -2;
constexpr int kStatusCorrupted = -4;
constexpr int kStatusUnknownOption = -5;

// True for "-b" in either letter case, and for nothing else.
bool is_raw_option(const char* argument);

// Runs krel on argv[1..argc-1] and returns the exit status. Writes only
// through the listing's output path; the caller flushes it.
int run_krel(int argc, const char* const* argv);

// The program's entry: runs krel on the command line the process was
// started with, hands the listing to standard output and returns the exit
// status.
int krel_main(int argc, char** argv);
