// The benchmark driver: times krel against the floor of the machine and
// prints one table. bench/run.sh builds everything and calls it; see
// bench/README.md for what each figure means.
//
// Every figure is measured in rounds; within a round the two sides run one
// after the other (A B, A B, ...), and each round gives one ratio. The table
// shows the median, the smallest and the largest ratio of the rounds.
//
// Processes are started with posix_spawn and timed with the monotonic clock
// around a whole batch; the peak memory comes from wait4's rusage.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Turns command lines into timed child processes, their times into ratios, and the ratios into
// table rows judged against fixed limits. main parses the options, tries krel on the generated
// classes, then measures the requested figures in order; each figure appends its rows, and
// print_table writes them at the end. Processes are started in run, time_batch puts the clock
// around a list of runs, and spread condenses the values of the rounds. Figures 1, 2 and 6 draw on
// one class set, which must be chosen before them, and figure 3 must write its listing before cat
// can be timed on it.
extern char** environ;

namespace {

// An empty path means that the option was not given. main insists on krel, noop, memprobe, gen_dir
// and work_dir; without the others the figures that need them are shown as skipped or use fewer
// files.
struct Options {
    std::string krel, krelx, noop, memprobe, gen_dir, classes_dir, fixtures_dir, javap, work_dir, revision = "unknown";
    // Searched for single digits, so order and repeats do not matter: "63" measures figure 3 and
    // then figure 6.
    std::string figures = "123456";  // which figures to measure
    int rounds = 10;
    size_t files = 400;       // per-file set: at most this many JDK classes
    size_t javap_files = 20;  // of which this many also go to javap
};

// ---------------------------------------------------------------- processes

struct Exit {
    int status = -1;      // exit status, or -1 when the process did not exit normally
    long maxrss_kib = 0;  // peak resident set of the child
};

// Runs argv with standard output to `out_path` (created or truncated when
// `truncate`, else opened for writing) and standard error to /dev/null.
Exit run(const std::vector<std::string>& argv, const char* out_path = "/dev/null") {
    std::vector<char*> args;
    // The spawn interface takes pointers to non-const char. They point into the strings of argv,
    // which therefore has to stay unchanged until the spawn call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Truncating matters because figure 6 writes one listing after another to the same file and
    // then takes its size; the tail of a longer, earlier listing would be counted too.
    posix_spawn_file_actions_addopen(&fa, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    Exit e;
    // The search through PATH is what lets callers pass a bare "cat". The call returns its error
    // number directly instead of setting errno, and argv must hold at least the program name.
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return e;
    int status = 0;
    struct rusage ru {};
    // A signal can interrupt the wait before the child has ended, so that case is tried again; any
    // other error leaves status at -1.
    while (wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) return e;
    }
    if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
    e.maxrss_kib = ru.ru_maxrss;
    return e;
}

// The clock counts from an arbitrary point, so only the difference between two calls has a
// meaning.
double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall time of running every command of the batch once, one after the other.
double time_batch(const std::vector<std::vector<std::string>>& batch) {
    double start = now();
    // Each run returns only after its child has been waited for, so the batch time covers process
    // start, work and exit of every command, with the output going to /dev/null.
    for (const auto& argv : batch) run(argv);
    return now() - start;
}

// Builds one argv per file and repeats the whole file list `reps` times: prefix {cat}, files a and
// b and reps 2 give cat a, cat b, cat a, cat b. Callers build the list before starting the clock,
// which keeps this string copying out of the measured time.
std::vector<std::vector<std::string>> commands(const std::vector<std::string>& prefix,
                                               const std::vector<std::string>& files, int reps = 1) {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < reps; ++r)
        for (const std::string& f : files) {
            std::vector<std::string> argv = prefix;
            argv.push_back(f);
            out.push_back(argv);
        }
    return out;
}

// ---------------------------------------------------------------- statistics

struct Spread {
    // NAN stands for "no values"; fmt and met both turn it into "n/a".
    double median = NAN, min = NAN, max = NAN;
};

// Takes its argument by value because it sorts it, so the caller's per-round order is kept.
Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    // With an even count the two middle values are averaged: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.front();
    s.max = v.back();
    return s;
}

// ---------------------------------------------------------------- the table

struct Row {
    std::string figure;
    // The limit as printed, such as "<= 1.0". met does not read it but uses lower_is_better and
    // limit, so the three have to be changed together.
    std::string target;
    Spread measured;
    bool lower_is_better;  // the target is a ceiling (<=) or a floor (>=)
    double limit;
    std::string note;  // absolute figures behind the ratio
    bool skipped = false;
};

// Keeps about three significant digits by size: 123.4 becomes "123", 12.34 becomes "12.3" and
// 1.234 becomes "1.23". Values below 0.005 print as zero, and the infinity that scaling can return
// prints as "inf".
std::string fmt(double v) {
    char s[64];
    if (std::isnan(v)) return "n/a";
    double a = std::fabs(v);
    if (a >= 100)
        std::snprintf(s, sizeof s, "%.0f", v);
    else if (a >= 10)
        std::snprintf(s, sizeof s, "%.1f", v);
    else
        std::snprintf(s, sizeof s, "%.2f", v);
    return s;
}

// Judges the median alone, before rounding: a median of 1.004 prints as 1.00 yet does not meet a
// ceiling of 1.0.
std::string met(const Row& r) {
    if (r.skipped || std::isnan(r.measured.median)) return "n/a";
    bool ok = r.lower_is_better ? r.measured.median <= r.limit : r.measured.median >= r.limit;
    return ok ? "yes" : "no";
}

void print_table(const std::vector<Row>& rows) {
    // Both widths start at 6, the length of the words "figure" and "target", so the headings fit
    // even when there are no rows.
    size_t w = 6, tw = 6;
    for (const Row& r : rows) {
        w = std::max(w, r.figure.size());
        tw = std::max(tw, r.target.size());
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                    const std::string& e, const std::string& f) {
        std::printf("| %-*s | %-*s | %8s | %8s | %8s | %-3s |\n", static_cast<int>(w), a.c_str(), static_cast<int>(tw),
                    b.c_str(), c.c_str(), d.c_str(), e.c_str(), f.c_str());
    };
    line("figure", "target", "median", "min", "max", "met");
    // Each run of dashes is two longer than its column, for the blanks on either side of the text:
    // 8 + 2 for the numbers and 3 + 2 for "met".
    std::printf("|%s|%s|----------|----------|----------|-----|\n", std::string(w + 2, '-').c_str(),
                std::string(tw + 2, '-').c_str());
    for (const Row& r : rows)
        line(r.figure, r.target, fmt(r.measured.median), fmt(r.measured.min), fmt(r.measured.max), met(r));
    std::printf("\n");
    for (const Row& r : rows)
        if (!r.note.empty()) std::printf("  %s: %s\n", r.figure.c_str(), r.note.c_str());
}

// ---------------------------------------------------------------- helpers

std::string read_first_line_with(const char* path, const char* key) {
    // A file that cannot be opened fails the first getline, so the result is "unknown", as it is
    // when no line starts with the key.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            // For "model name : X" the text after the colon and its blanks is returned, here "X".
            // A line without a colon comes back whole, and one with nothing after it gives an
            // empty string.
            size_t colon = line.find(':');
            if (colon == std::string::npos) return line;
            size_t start = line.find_first_not_of(" \t", colon + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    return "unknown";
}

// Gives -1 when the file cannot be examined. For a listing, call it after run has returned, when
// the writer has exited and the size is final.
off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void progress(const char* what) { std::fprintf(stderr, "bench: %s\n", what); }

// Every *.class under `dir` (recursively), sorted.
std::vector<std::string> class_files(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // An option that was not given or a missing directory yields an empty list, which the figures
    // treat as having no class files. The error_code overloads keep these cases from throwing.
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".class") out.push_back(it->path().string());
    }
    // Directory order is unspecified; sorting makes spread_pick choose the same files on every run
    // over the same tree.
    std::sort(out.begin(), out.end());
    return out;
}

// `n` elements spread evenly over `v` (all of them when it has no more).
std::vector<std::string> spread_pick(const std::vector<std::string>& v, size_t n) {
    if (v.size() <= n) return v;
    std::vector<std::string> out;
    // Multiplying before dividing spreads the rounding: 10 elements and n = 4 give the indices 0,
    // 2, 5 and 7. As v has more than n elements here, no index comes twice.
    for (size_t i = 0; i < n; ++i) out.push_back(v[i * v.size() / n]);
    return out;
}

// Status 1 is the one that counts as a successful listing, so 0 is a refusal here, and so is the
// -1 of a process that failed to start or was killed.
bool accepted(const std::string& krel, const std::string& file) { return run({krel, file}).status == 1; }

// ---------------------------------------------------------------- figures

// Figure 1 (and 2): batches of one process per file, side A against side B.
Spread per_file_ratio(const std::vector<std::string>& a_prefix, const std::vector<std::string>& b_prefix,
                      const std::vector<std::string>& files, int rounds, std::vector<double>& a_times,
                      std::vector<double>& b_times) {
    // Appends the time of each whole batch, not of each file, to a_times and b_times; callers
    // divide by the number of files. Dividing batches that ran next to each other cancels slow
    // changes in machine load: 0.5 s against 0.4 s gives 1.25 for that round.
    auto a = commands(a_prefix, files);
    auto b = commands(b_prefix, files);
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double ta = time_batch(a);
        double tb = time_batch(b);
        a_times.push_back(ta);
        b_times.push_back(tb);
        ratios.push_back(ta / tb);
    }
    return spread(ratios);
}

struct SeriesClass {
    std::string path;
    double units = 0;  // pool slots or code bytes beyond the series' baseline class
    // Listings per round, at least 1 because scaling divides by it. Small classes get more, since
    // their time over the baseline is short and easily lost in noise.
    int reps = 1;
};

// Figure 4: per round, each class of the series (baseline first) is listed
// `reps` times; the time per unit is the time per listing beyond the
// baseline's, divided by the units beyond the baseline's. The ratio is the
// time per unit of the largest class over that of the smallest: a path that
// grows faster than the class shows there (a quadratic one 8 to 64 times over
// the 64-fold range), while a fixed cost per listing (a cold cache, the first
// touch of the output buffer) only makes the smallest class dearer per unit.
Spread scaling(const std::string& krel, const SeriesClass& base, const std::vector<SeriesClass>& series, int rounds,
               std::vector<std::vector<double>>& per_unit_ns) {
    // The outer index is the class in series order and the inner one the round, so the caller can
    // take a spread per class.
    per_unit_ns.assign(series.size(), {});
    std::vector<double> ratios;
    // The classes take turns listing by listing (base, 1k, 8k, 64k, base,
    // 1k, ...), each until it has its repetitions, so that a change in the
    // machine's load falls on all of them alike.
    std::vector<const SeriesClass*> all = {&base};
    // The baseline sits at index 0, which is why series[i] is found at total[i + 1] further down.
    for (const SeriesClass& s : series) all.push_back(&s);
    int most = 0;
    for (const SeriesClass* s : all) most = std::max(most, s->reps);
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> total(all.size(), 0.0);
        // A class drops out once its own count is reached: with counts of 128, 16 and 2, only the
        // first is still listed from the 17th pass on, together with a baseline of 128.
        for (int k = 0; k < most; ++k)
            for (size_t i = 0; i < all.size(); ++i)
                if (k < all[i]->reps) total[i] += time_batch({{krel, all[i]->path}});
        double t_base = total[0] / base.reps;
        std::vector<double> ns;
        for (size_t i = 0; i < series.size(); ++i) {
            double t = total[i + 1] / series[i].reps;
            // Subtracting the baseline removes process start and other fixed work. A baseline of
            // 1.0000 ms and a class of 1024 units at 1.1024 ms leave 102400 ns, or 100 ns per
            // unit.
            ns.push_back((t - t_base) * 1e9 / series[i].units);
            per_unit_ns[i].push_back(ns.back());
        }
        // Noise can make the smallest class look no slower than the baseline, giving zero or a
        // negative cost. Infinity then sorts last and misses the ceiling, where a negative ratio
        // would have passed it.
        ratios.push_back(ns.front() > 0 ? ns.back() / ns.front() : INFINITY);
    }
    return spread(ratios);
}

struct SeriesEntry {
    double slots = 0, code = 0;
};

// Maps a class file name to its slots and code bytes, reading triples until one fails to parse; a
// missing file gives an empty map. The generator lists max.class here too, so the acceptance check
// in main covers it along with the two series.
std::map<std::string, SeriesEntry> read_series(const std::string& dir) {
    std::map<std::string, SeriesEntry> m;
    std::ifstream in(dir + "/series.txt");
    std::string name;
    double slots, code;
    while (in >> name >> slots >> code) m[name] = {slots, code};
    return m;
}

std::string ms(double seconds) { return fmt(seconds * 1e3) + " ms"; }

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Options come as pairs of name and value, hence the step of two. Counts that are zero,
    // negative or not numbers are raised to 1, so every figure has at least one round and no file
    // limit is zero.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--krel")
            o.krel = v;
        else if (k == "--krelx")
            o.krelx = v;
        else if (k == "--noop")
            o.noop = v;
        else if (k == "--memprobe")
            o.memprobe = v;
        else if (k == "--gen")
            o.gen_dir = v;
        else if (k == "--classes")
            o.classes_dir = v;
        else if (k == "--fixtures")
            o.fixtures_dir = v;
        else if (k == "--javap")
            o.javap = v;
        else if (k == "--work")
            o.work_dir = v;
        else if (k == "--revision")
            o.revision = v;
        else if (k == "--figures")
            o.figures = v;
        else if (k == "--rounds")
            o.rounds = std::max(1, std::atoi(v.c_str()));
        else if (k == "--files")
            o.files = static_cast<size_t>(std::max(1, std::atoi(v.c_str())));
        else if (k == "--javap-files")
            o.javap_files = static_cast<size_t>(std::max(1, std::atoi(v.c_str())));
        else {
            std::fprintf(stderr, "bench: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (o.krel.empty() || o.noop.empty() || o.memprobe.empty() || o.gen_dir.empty() || o.work_dir.empty()) {
        std::fprintf(
            stderr,
            "usage: bench --krel K --noop N --memprobe M --gen DIR --work DIR [--classes DIR] [--fixtures DIR] "
            "[--javap J] [--krelx X] [--rounds R] [--files N] [--javap-files N] [--figures 123456]\n");
        return 2;
    }
    const int rounds = o.rounds;
    auto want = [&](char figure) { return o.figures.find(figure) != std::string::npos; };
    std::vector<Row> rows;

    // -- the generated classes must all be listed
    std::map<std::string, SeriesEntry> series = read_series(o.gen_dir);
    // A refusal does not stop the run; the names are kept and printed below the table, where they
    // help to explain odd figures.
    std::vector<std::string> refused;
    for (const auto& [name, entry] : series)
        if (!accepted(o.krel, o.gen_dir + "/" + name)) refused.push_back(name);
    const std::string max_class = o.gen_dir + "/max.class";

    // -- figure 1: the per-file set
    std::vector<std::string> jdk, jdk_ok, fixtures_ok, files;
    // Figure 6 needs this set even when figures 1 and 2 are not asked for. The choice runs krel
    // once on every candidate, so it is skipped when none of the three is wanted.
    if (want('1') || want('2') || want('6')) {
        progress("choosing the per-file set (every JDK class krel lists with status 1)");
        jdk = class_files(o.classes_dir);
        for (const std::string& f : jdk)
            if (accepted(o.krel, f)) jdk_ok.push_back(f);
        for (const std::string& f : class_files(o.fixtures_dir))
            if (accepted(o.krel, f)) fixtures_ok.push_back(f);
        // The limit applies to the JDK classes alone, and the fixtures are added in full: a limit
        // of 400 with 30 accepted fixtures gives up to 430 files.
        files = spread_pick(jdk_ok, o.files);
        files.insert(files.end(), fixtures_ok.begin(), fixtures_ok.end());
    }
    if (want('1')) {
        Row row{"1. per file: krel / cat", "<= 1.0", {}, true, 1.0, "", false};
        if (files.empty()) {
            // A skipped row still goes into the table, with "n/a" for its values and the reason in
            // its note.
            row.skipped = true;
            row.note = "no class files (no JDK jmods found)";
        } else {
            progress("figure 1: krel against cat, one process per file");
            std::vector<double> tk, tc;
            row.measured = per_file_ratio({o.krel}, {"cat"}, files, rounds, tk, tc);
            // Turns batch times into times per file: a median of 2 s over 400 files is shown as
            // 5.00 ms.
            double n = static_cast<double>(files.size());
            row.note = std::to_string(files.size()) + " files (" + std::to_string(files.size() - fixtures_ok.size()) +
                       " of the " + std::to_string(jdk_ok.size()) + " JDK classes krel lists, of " +
                       std::to_string(jdk.size()) + " in java.base; " + std::to_string(fixtures_ok.size()) +
                       " fixtures); per file: krel " + ms(spread(tk).median / n) + ", cat " + ms(spread(tc).median / n);
        }
        rows.push_back(row);
    }

    // -- figure 2: javap against krel
    if (want('2')) {
        Row row{"2. per file: javap / krel", ">= 150", {}, false, 150.0, "", false};
        // Falls back to the per-file set, which then holds just fixtures, when no JDK class was
        // accepted.
        std::vector<std::string> few = spread_pick(jdk_ok.empty() ? files : jdk_ok, o.javap_files);
        if (o.javap.empty() || few.empty()) {
            row.skipped = true;
            row.note = "no javap or no class files";
        } else {
            progress("figure 2: javap against krel");
            std::vector<double> tj, tk;
            // javap is side A, so the ratio says how many times longer it takes than krel, and the
            // target is a floor instead of a ceiling.
            row.measured = per_file_ratio({o.javap, "-c", "-v", "-p", "-constants"}, {o.krel}, few, rounds, tj, tk);
            double n = static_cast<double>(few.size());
            row.note = std::to_string(few.size()) + " files; per file: javap " + ms(spread(tj).median / n) + ", krel " +
                       ms(spread(tk).median / n);
        }
        rows.push_back(row);
    }

    // -- figure 3: throughput on the maximal class
    if (want('3')) progress("figure 3: the maximal class against cat of its listing");
    for (bool raw : {false, true}) {
        if (!want('3')) break;
        std::string listing = o.work_dir + (raw ? "/max.raw.txt" : "/max.listing.txt");
        std::vector<std::string> krel_argv = {o.krel};
        if (raw) krel_argv.push_back("-b");
        krel_argv.push_back(max_class);
        // Writes the listing once, outside the timed part, so that cat copies the same output krel
        // produces for these arguments. It has to come before the rounds, because cat reads this
        // file.
        run(krel_argv, listing.c_str());
        std::vector<std::string> cat_argv = {"cat", listing};
        std::vector<double> ratios, tk, tc;
        for (int r = 0; r < rounds; ++r) {
            double a = time_batch({krel_argv});
            double b = time_batch({cat_argv});
            tk.push_back(a);
            tc.push_back(b);
            ratios.push_back(a / b);
        }
        Row row{raw ? "3b. max class -b: krel / cat" : "3a. max class: krel / cat",
                "<= 3.0",
                spread(ratios),
                true,
                3.0,
                "",
                false};
        // The throughput in the note is this size over the median time: 50 MiB in 0.025 s is 2000
        // MiB/s.
        double mib = static_cast<double>(file_size(listing)) / (1 << 20);
        row.note = "listing " + fmt(mib) + " MiB; krel " + ms(spread(tk).median) + " (" + fmt(mib / spread(tk).median) +
                   " MiB/s), cat " + ms(spread(tc).median);
        rows.push_back(row);
    }

    // -- figure 4: scaling
    if (want('4')) progress("figure 4: the pool and code series");
    if (want('4')) {
        // The baseline's own slots are subtracted from each class below, so the divisor counts
        // just the slots whose cost remains after scaling has subtracted the baseline's time.
        SeriesEntry p0 = series["pool_0.class"];
        SeriesClass base{o.gen_dir + "/pool_0.class", 0, 128};
        std::vector<SeriesClass> pool;
        for (const char* name : {"pool_1k.class", "pool_8k.class", "pool_64k.class"}) {
            double slots = series[name].slots - p0.slots;
            // Gives each class about the same number of slots per round, 131072: 1024 slots are
            // listed 128 times, 8192 slots 16 times and 65536 slots twice.
            pool.push_back({o.gen_dir + "/" + name, slots, std::max(1, static_cast<int>(2 * 65536 / slots))});
        }
        std::vector<std::vector<double>> ns;
        Row row{"4a. pool: ns/slot 64k / 1k", "<= 1.5", scaling(o.krel, base, pool, rounds, ns), true, 1.5, "", false};
        // scaling filled ns while the row was being built, one entry per class in the order of the
        // names above, so this has to follow it.
        row.note = "ns per slot at 1k, 8k, 64k slots: " + fmt(spread(ns[0]).median) + ", " + fmt(spread(ns[1]).median) +
                   ", " + fmt(spread(ns[2]).median);
        rows.push_back(row);
    }
    if (want('4')) {
        SeriesEntry c0 = series["code_0.class"];
        SeriesClass base{o.gen_dir + "/code_0.class", 0, 128};
        std::vector<SeriesClass> code;
        for (const char* name : {"code_1.class", "code_8.class", "code_64.class"}) {
            double bytes = series[name].code - c0.code;
            // The same balance for code bytes: one method of 65535 bytes is listed 128 times, 8
            // methods 16 times and 64 methods twice.
            code.push_back({o.gen_dir + "/" + name, bytes, std::max(1, static_cast<int>(2 * 64 * 65535 / bytes))});
        }
        std::vector<std::vector<double>> ns;
        Row row{"4b. code: ns/byte 64 / 1 methods",
                "<= 1.5",
                scaling(o.krel, base, code, rounds, ns),
                true,
                1.5,
                "",
                false};
        row.note = "ns per code byte at 1, 8, 64 methods: " + fmt(spread(ns[0]).median) + ", " +
                   fmt(spread(ns[1]).median) + ", " + fmt(spread(ns[2]).median);
        rows.push_back(row);
    }

    // -- figure 5: peak memory
    if (want('5')) progress("figure 5: peak memory on the maximal class");
    if (want('5')) {
        // memprobe prints "<peak KiB> <status>" of the command it runs.
        std::string probe_out = o.work_dir + "/memprobe.txt";
        // Puts memprobe in front of the command and reads the first number it wrote. The file is
        // truncated and reread for each call, so calls must not overlap.
        auto peak_kib = [&](const std::vector<std::string>& argv) {
            std::vector<std::string> probe = {o.memprobe};
            probe.insert(probe.end(), argv.begin(), argv.end());
            run(probe, probe_out.c_str());
            std::ifstream in(probe_out);
            double kib = NAN;
            in >> kib;
            return kib;
        };
        std::vector<double> ratios, krel_kib, noop_kib;
        double size_kib = static_cast<double>(file_size(max_class)) / 1024;
        // The budget is twice the class file plus 4 MiB, in KiB: a file of 3072 KiB may cost 2 x
        // 3072 + 4096 = 10240 KiB.
        double allowed = 2 * size_kib + 4096;
        for (int r = 0; r < rounds; ++r) {
            double k = peak_kib({o.krel, max_class});
            double n = peak_kib({o.noop});
            krel_kib.push_back(k);
            noop_kib.push_back(n);
            // The no-op's peak is what any small process needs, so only the excess counts: 9000
            // KiB against 808 KiB leaves 8192, and 8192 / 10240 = 0.8.
            ratios.push_back((k - n) / allowed);
        }
        Row row{"5. peak memory: extra / allowed", "<= 1.0", spread(ratios), true, 1.0, "", false};
        row.note = "krel " + fmt(spread(krel_kib).median) + " KiB, static no-op " + fmt(spread(noop_kib).median) +
                   " KiB, allowed extra 2 x " + fmt(size_kib) + " + 4096 = " + fmt(allowed) + " KiB";
        rows.push_back(row);
    }

    // -- figure 6: krelx against krel, time per byte of listing
    if (want('6')) progress("figure 6: krelx against krel, per byte of listing");
    // Adds up the sizes of the listings one program writes for the given files. This runs once
    // before the rounds, so writing to disk is not part of the measured times.
    auto listing_bytes = [&](const std::string& program, const std::vector<std::string>& paths) {
        double total = 0;
        std::string out = o.work_dir + "/per_byte.txt";
        for (const std::string& f : paths) {
            run({program, f}, out.c_str());
            total += static_cast<double>(file_size(out));
        }
        return total;
    };
    for (bool max : {false, true}) {
        if (!want('6')) break;
        Row row{max ? "6b. max class: krelx / krel per byte" : "6a. per file: krelx / krel per byte",
                "<= 1.1",
                {},
                true,
                1.1,
                "",
                false};
        std::vector<std::string> set = max ? std::vector<std::string>{max_class} : files;
        if (o.krelx.empty() || set.empty()) {
            row.skipped = true;
            row.note = "no krelx or no class files";
            rows.push_back(row);
            // Goes on to the maximal class, which can still be measured when the per-file set is
            // empty.
            continue;
        }
        double bk = listing_bytes(o.krel, set), bx = listing_bytes(o.krelx, set);
        std::vector<double> tk, tx;
        auto k = commands({o.krel}, set);
        auto x = commands({o.krelx}, set);
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            double a = time_batch(x);
            double b = time_batch(k);
            tx.push_back(a);
            tk.push_back(b);
            // Dividing by each program's own output allows for listings of different length: 1.2 s
            // for 120 MiB against 1.0 s for 100 MiB is a ratio of 1.0, not 1.2.
            ratios.push_back((a / bx) / (b / bk));
        }
        row.measured = spread(ratios);
        double n = static_cast<double>(set.size());
        row.note = std::to_string(set.size()) + (max ? " class" : " files") + "; listing krel " + fmt(bk / n / 1024) +
                   " KiB, krelx " + fmt(bx / n / 1024) + " KiB per file; per file: krel " + ms(spread(tk).median / n) +
                   ", krelx " + ms(spread(tx).median / n);
        rows.push_back(row);
    }

    // -- the report
    struct utsname u {};
    uname(&u);
    time_t t = time(nullptr);
    char when[64];
    // The time is broken down with gmtime to agree with the "UTC" in the format.
    strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", gmtime(&t));
    std::printf("krel benchmark, %s, %d rounds (each ratio: median, min, max over the rounds)\n", when, rounds);
    std::printf("krel: %s\n", o.revision.c_str());
    std::printf("machine: %ld cores, %s, %s %s\n\n", sysconf(_SC_NPROCESSORS_ONLN),
                read_first_line_with("/proc/cpuinfo", "model name").c_str(), u.sysname, u.release);
    print_table(rows);
    if (!refused.empty()) {
        std::printf("\n  generated classes that krel refused:");
        for (const std::string& r : refused) std::printf(" %s", r.c_str());
        std::printf("\n");
    }
    // Missed targets and refused classes appear in the report alone; they do not change the exit
    // status.
    return 0;
}
