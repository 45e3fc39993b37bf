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

// The image of the JDK whose program `java` is at `program` (links followed).
std::string image_of_program(const std::string& program) {
    std::string real = resolved_path(program.c_str());
    if (real.empty()) return std::string();
    std::string jdk = folder_of(folder_of(real));  // .../bin/java -> ...
    if (jdk.empty()) return std::string();
    std::string image = (jdk == "/" ? std::string() : jdk) + kImage;
    return is_file(image) ? image : std::string();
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

std::vector<std::string> runtime_images(const JdkSearch& search) {
    std::vector<std::string> images;
    if (search.jdk_option != nullptr) {
        std::string dir = search.jdk_option;
        images.push_back(is_file(dir) ? dir : dir + kImage);
        return images;
    }
    if (search.has_java_home && !search.java_home.empty()) {
        std::string image = search.java_home + kImage;
        if (is_file(image)) images.push_back(image);
    }
    if (search.has_path) {
        std::string java = first_java(search);
        std::string image = java.empty() ? std::string() : image_of_program(java);
        bool same = !images.empty() && resolved_path(images[0].c_str()) == resolved_path(image.c_str());
        if (!image.empty() && !same) images.push_back(image);
    }
    return images;
}
