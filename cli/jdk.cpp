#include "cli/jdk.h"

#include "platform/platform.h"

namespace {

constexpr const char* kImage = "/lib/modules";

bool is_file(const std::string& path) { return path_kind(path.c_str()) == PathKind::File; }

// The folder a path is in ("" for a path of one part).
std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash == 0 ? 1 : slash);
}

// The JDK whose program `java` is at `program` (links followed), and its
// image when it has one.
JdkChoice jdk_of_program(const std::string& program) {
    JdkChoice choice;
    std::string real = resolved_path(program.c_str());
    if (real.empty()) return choice;
    std::string jdk = folder_of(folder_of(real));  // .../bin/java -> ...
    if (jdk.empty()) return choice;
    choice.folder = jdk;
    choice.from = "PATH";
    std::string image = (jdk == "/" ? std::string() : jdk) + kImage;
    if (is_file(image)) choice.image = image;
    return choice;
}

// The first `java` on the search path, as a shell finds it; "" when none.
std::string first_java(const JdkSearch& search) {
    size_t start = 0;
    for (;;) {
        size_t end = search.path.find(search.separator, start);
        std::string program(search.path, start, end == std::string::npos ? std::string::npos : end - start);
        if (program.empty()) program.push_back('.');  // an empty entry is the current folder
        program.push_back('/');
        program += search.java;
        if (is_file(program)) return program;
        if (end == std::string::npos) return std::string();
        start = end + 1;
    }
}

}  // namespace

JdkSearch jdk_search(const char* jdk_option) {
    JdkSearch search;
    search.jdk_option = jdk_option;
    search.has_java_home = environment_text("JAVA_HOME", search.java_home);
    search.has_path = environment_text("PATH", search.path);
    search.separator = search_path_separator();
    search.java = executable_name("java");
    return search;
}

JdkChoice choose_jdk(const JdkSearch& search) {
    JdkChoice choice;
    if (search.jdk_option != nullptr) {
        choice.folder = search.jdk_option;
        choice.image = is_file(choice.folder) ? choice.folder : choice.folder + kImage;
        choice.from = "--jdk";
        return choice;
    }
    if (search.has_java_home && !search.java_home.empty()) {
        choice.folder = search.java_home;
        choice.image = search.java_home + kImage;
        choice.from = "JAVA_HOME";
        return choice;
    }
    if (search.has_path) {
        std::string java = first_java(search);
        if (!java.empty()) return jdk_of_program(java);
    }
    return choice;
}

std::vector<std::string> runtime_images(const JdkSearch& search) {
    JdkChoice choice = choose_jdk(search);
    if (choice.image.empty()) return {};
    return {choice.image};
}
